/*
 * Turns the text of a query's time into a point in time. A leading minus counts a span back from
 * now; other text must match the full UTC form once its missing parts are filled in. Text that
 * fits neither gives nullopt.
 */
#include "historian/querytime.h"

#include <charconv>
#include <string>

#include "history/historycsv.h"

namespace quv::historian {

std::optional<Time> parseQueryTime(std::string_view text, Time now)
{
    // The shortest span is a sign, a digit and a unit, as in -5s; a bare -s fails the length check
    // further down.
    if (text.starts_with('-') && text.size() >= 3) {
        int64_t n = 0;
        const char* first = text.data() + 1;
        const char* last = text.data() + text.size() - 1;
        const auto [end, ec] = std::from_chars(first, last, n);
        // At most 100 years back: a span the clock can hold.
        if (ec != std::errc{} || end != last || n < 0 || n > 36500LL * 86400) return std::nullopt;
        using namespace std::chrono;
        // The check above bounds n as seconds only, so each larger unit has its own limit: 40000
        // passes there, but -40000d is refused here.
        switch (*last) {
        case 's': return now - seconds(n);
        case 'm': return n <= 36500LL * 1440 ? std::optional<Time>(now - minutes(n)) : std::nullopt;
        case 'h': return n <= 36500LL * 24 ? std::optional<Time>(now - hours(n)) : std::nullopt;
        case 'd': return n <= 36500 ? std::optional<Time>(now - days(n)) : std::nullopt;
        default: return std::nullopt;
        }
    }
    std::string full(text);
    if (full.size() == 10) full += "T00:00:00.000Z";
    else if (full.size() == 20 && full.back() == 'Z') full.insert(19, ".000");
    // parseIsoTime reads the digits loosely (sscanf): the form is checked here first.
    static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (full.size() != kForm.size()) return std::nullopt;
    for (std::size_t i = 0; i < full.size(); ++i)
        if (kForm[i] == 'd' ? full[i] < '0' || full[i] > '9' : full[i] != kForm[i]) return std::nullopt;
    return history::parseIsoTime(full);
}

}  // namespace quv::historian
