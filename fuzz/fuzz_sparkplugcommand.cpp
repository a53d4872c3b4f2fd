// The reader of Sparkplug B commands on arbitrary bytes, as any client the broker lets publish on
// the cell's NCMD topic may send them: it never throws, and says why whenever it asks for no
// rebirth.
#include <string>

#include "fuzz_support.h"
#include "mqtt/sparkplugpayload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv::mqtt;
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    std::string why;
    const bool rebirth = asksForRebirth(payload, why);
    FUZZ_CHECK(rebirth == why.empty());
    if (rebirth) FUZZ_CHECK(size <= kSparkplugCommandLimit);
    return 0;
}
