#pragma once
// Reading a remote cell's last day from the historian's database, behind one table of entry
// points: linked in (the tests, a build on the core's archives), or loaded from its module
// (quvdiag-host-historian.so) when a remote cell's window first asks, so that neither a
// publishing cell nor a plant view without [History] Database= loads SQLite or libpq.
#include <chrono>
#include <string>
#include <vector>

#include "historian/databaseurl.h"
#include "historian/eventnames.h"
#include "history/historyevent.h"

namespace quv::host {

struct HistorianSideEntry {
    // The version of the build the side comes from (mqttside.h).
    const char* version;
    // The events of cell in the database at url from a day before until up to until, oldest
    // first, named by names; throws (a std::exception) with why they cannot be read.
    std::vector<history::HistoryEvent> (*lastDay)(const historian::DatabaseUrl& url, const historian::EventNames& names,
                                                   const std::string& cell, std::chrono::system_clock::time_point until);
};

// The side's own entry points (historianread.cpp).
extern const HistorianSideEntry kHistorianSideEntry;

// The entry points as this program reaches them; fails (quv::Failure) when its module cannot
// be loaded, with why.
const HistorianSideEntry& historianSide();

}  // namespace quv::host

// The one symbol the module exports: its table.
extern "C" const quv::host::HistorianSideEntry* quvdiag_host_historian_side() noexcept;
inline constexpr const char* kHistorianSideSymbol = "quvdiag_host_historian_side";
