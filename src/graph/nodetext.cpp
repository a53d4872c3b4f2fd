/*
 * Turns configured label values and state lists into what a node element shows.
 */
#include "graph/nodetext.h"

#include "support/language.h"
#include "support/text.h"

namespace quv::graph {

namespace {

constexpr std::string_view kKeyPrefix = "QUVDIAG";

}  // namespace

std::string translatedLabel(const std::string& label)
{
    std::string t = GetDBString(label);
    // A result equal to the label counts as no text found.
    if (t != label) return t;
    if (startsWithIgnoreCase(label, kKeyPrefix)) return label.substr(kKeyPrefix.size());
    return label;
}

std::shared_ptr<Collection<std::string>> visibleStates(const std::string& svis)
{
    auto states = std::make_shared<Collection<std::string>>();
    // The added comma closes the last item: "a,,b" gives A and B. Blanks are not trimmed and stay
    // in the key.
    std::string rest = svis + ",";
    for (std::size_t comma = rest.find(','); comma != std::string::npos; comma = rest.find(',')) {
        const std::string item = toUpperAscii(rest.substr(0, comma));
        if (!item.empty()) states->Add(item, item);
        rest.erase(0, comma + 1);
    }
    return states;
}

}  // namespace quv::graph
