#include "historianhistory.h"

#include <memory>

#include "historian/eventnames.h"
#include "historian/historystore.h"

namespace quv::host {

std::function<std::vector<history::HistoryEvent>(const std::string&, std::chrono::system_clock::time_point)>
historianLastDay(const historian::DatabaseUrl& url)
{
    // Fixed texts, so that the loading thread looks nothing up in the catalogue.
    auto names = std::make_shared<const historian::EventNames>(historian::EventNames::current());
    return [url, names](const std::string& cell, std::chrono::system_clock::time_point until) {
        const auto store = historian::openStore(url, historian::HistoryStore::Use::Query);
        std::vector<history::HistoryEvent> events;
        store->visitEvents({.cell = cell, .since = until - kEarlierHistorySpan, .until = until},
                           [&](const historian::StoredEvent& s) {
                               events.push_back(s.event);
                               events.back().inputText = names->of(s.event.input);
                           });
        return events;
    };
}

}  // namespace quv::host
