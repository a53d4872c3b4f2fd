// The reader of state payloads on arbitrary bytes, as anyone may publish them on a state topic:
// it never throws; it refuses with a reason, or yields a state within its bounds that the
// publisher writes back to the same state.
#include <string>

#include "fuzz_support.h"
#include "mqtt/statepayload.h"
#include "mqtt/statereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv::mqtt;
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto r = readStatePayload(payload, "c", why);
    if (!r) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    FUZZ_CHECK_MSG(why.empty(), why);
    FUZZ_CHECK(size <= kStatePayloadLimit);
    FUZZ_CHECK(r->cell == "c");
    FUZZ_CHECK(r->state.nodes.size() <= 32);
    FUZZ_CHECK(r->state.image.size() <= kStateImageLimit);
    for (std::size_t i = 0; i < r->state.nodes.size(); ++i) FUZZ_CHECK(r->state.nodes[i].number == static_cast<int>(i + 1));
    // Whatever was taken is written and read back as it was.
    std::string again;
    const auto back = readStatePayload(statePayload(r->cell, r->state), "c", again);
    FUZZ_CHECK_MSG(back.has_value(), again);
    FUZZ_CHECK(*back == *r);
    return 0;
}
