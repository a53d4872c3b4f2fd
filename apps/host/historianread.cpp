/*
 * Reads a cell's last day out of the historian's store into a vector, and offers that function
 * through the entry table.
 */
#include <memory>

#include "historian/historystore.h"
#include "historianhistory.h"
#include "historianside.h"
#include "quvdiag_version.h"

namespace quv::host {

namespace {

std::vector<history::HistoryEvent> readLastDay(const historian::DatabaseUrl& url, const historian::EventNames& names,
                                               const std::string& cell, std::chrono::system_clock::time_point until)
{
    const auto store = historian::openStore(url, historian::HistoryStore::Use::Query);
    std::vector<history::HistoryEvent> events;
    // An until of 12:00 today asks from 12:00 yesterday.
    store->visitEvents({.cell = cell, .since = until - kEarlierHistorySpan, .until = until}, [&](const historian::StoredEvent& s) {
        events.push_back(s.event);
        // The name goes onto the copy just pushed; the stored event is const here.
        events.back().inputText = names.of(s.event.input);
    });
    return events;
}

}  // namespace

const HistorianSideEntry kHistorianSideEntry = {QUVDIAG_VERSION_STRING, &readLastDay};

}  // namespace quv::host
