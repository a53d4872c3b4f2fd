// The hide list of a node ("3,7" hides inputs 3 and 7) from arbitrary text: every flag ends
// up -1 (shown) or 0 (hidden), the same text always gives the same flags, and a text of at
// most two characters hides nothing.
#include "elements/iconloader.h"
#include "elements/quvdiagnode.h"
#include "fuzz_support.h"
#include "support/basic.h"
#include "support/text.h"

namespace {
using namespace quv;

class NoIcons : public elements::IconLoader {
public:
    bool load(const std::string&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static NoIcons icons;
    static elements::QuvDiagNode node("QuvDiagNode", [] { return false; }, icons);
    const std::string_view list = fuzzInput(data, size);

    node.setiNodeEntry(list);
    const elements::NodeEntryFlags flags = node.iNodeEntry();
    for (const int16_t f : flags) FUZZ_CHECK(f == vbTrue || f == vbFalse);

    // Nothing of an earlier list stays behind.
    node.setiNodeEntry("1,2,3,4,5,6,7,8,9,10,11,12");
    node.setiNodeEntry(list);
    FUZZ_CHECK(node.iNodeEntry() == flags);

    std::string_view bare = list;
    if (bare.starts_with('"')) bare.remove_prefix(1);
    if (!bare.empty() && bare.find('"') == bare.size() - 1) bare.remove_suffix(1);
    if (utf8Length(bare) <= 2)
        for (const int16_t f : flags) FUZZ_CHECK(f == vbTrue);
    return 0;
}
