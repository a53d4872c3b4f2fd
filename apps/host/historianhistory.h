#pragma once
// The earlier history of a remote cell's window, from the historian's database ([History]
// Database= of the settings): the cell's last day before the window opened.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "historian/databaseurl.h"
#include "history/historyevent.h"

namespace quv::host {

// How far back a remote cell's window reaches.
inline constexpr std::chrono::hours kEarlierHistorySpan{24};

// A HostOptions::earlierHistory reading url. The names are taken now, in the language installed.
std::function<std::vector<history::HistoryEvent>(const std::string& cell, std::chrono::system_clock::time_point until)>
historianLastDay(const historian::DatabaseUrl& url);

}  // namespace quv::host
