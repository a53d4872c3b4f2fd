#include "historianhistory.h"

#include <memory>

#include "historian/eventnames.h"
#include "historianside.h"

namespace quv::host {

std::function<std::vector<history::HistoryEvent>(const std::string&, std::chrono::system_clock::time_point)>
historianLastDay(const historian::DatabaseUrl& url)
{
    // Fixed texts, so that the loading thread looks nothing up in the catalogue.
    auto names = std::make_shared<const historian::EventNames>(historian::EventNames::current());
    return [url, names](const std::string& cell, std::chrono::system_clock::time_point until) {
        return historianSide().lastDay(url, *names, cell, until);
    };
}

}  // namespace quv::host
