/*
 * Starts with every input shown, strips the quotes, then cuts items off the front and clears the
 * flag each valid number names.
 */
#include "elements/hidelist.h"

#include <string>

#include "support/basic.h"
#include "support/text.h"

namespace quv::elements {

NodeEntryFlags parseHideList(std::string_view hideList)
{
    NodeEntryFlags flags;
    flags.fill(vbTrue);
    std::string s(hideList);
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.find('"') == s.size() - 1) s.pop_back();
    if (utf8Length(s) <= 2) return flags;

    // The added comma closes the last item too: "3,7" is consumed as "3," and "7,", and the empty
    // rest ends the loop.
    s += ',';
    bool bad = false;
    for (std::size_t comma = s.find(','); comma != std::string::npos && comma > 0; comma = s.find(',')) {
        const double n = Round(Val(std::string_view(s).substr(0, comma + 1)));
        if (n >= 1 && n <= 12) flags[static_cast<std::size_t>(n) - 1] = vbFalse;
        else bad = true;
        s.erase(0, comma + 1);
    }
    if (bad) flags.fill(vbFalse);
    return flags;
}

}  // namespace quv::elements
