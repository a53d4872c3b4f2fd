// The hide list of a node ("3,7" hides inputs 3 and 7) from arbitrary text: every flag ends
// up -1 (shown) or 0 (hidden), the same text always gives the same flags, and a text of at
// most two characters hides nothing.
#include "elements/hidelist.h"
#include "fuzz_support.h"
#include "support/basic.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv;
    const std::string_view list = fuzzInput(data, size);

    const elements::NodeEntryFlags flags = elements::parseHideList(list);
    for (const int16_t f : flags) FUZZ_CHECK(f == vbTrue || f == vbFalse);

    // The flags depend on the text alone.
    FUZZ_CHECK(elements::parseHideList(list) == flags);

    std::string_view bare = list;
    if (bare.starts_with('"')) bare.remove_prefix(1);
    if (!bare.empty() && bare.find('"') == bare.size() - 1) bare.remove_suffix(1);
    if (utf8Length(bare) <= 2)
        for (const int16_t f : flags) FUZZ_CHECK(f == vbTrue);
    return 0;
}
