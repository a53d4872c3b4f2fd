// The emulator's scenario reader on arbitrary files: a readable file always gives a scenario,
// the base address defaults to 0x260 when the key is missing, an image is an absolute path,
// and no value read holds a line end.
#include "fuzz_support.h"
#include "platform/textfile.h"
#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv;
    const std::string_view text = fuzzInput(data, size);
    static const std::filesystem::path file = fuzz::scratchDir() / "scenario.ini";
    fuzz::writeBytes(file, text);

    for (const char* key : {"BaseAddresses", "InitStatus", "NodeCounts", "Image", "WhenStopped"}) {
        const auto v = emu::iniValue(text, "Scenario", key);
        if (v) FUZZ_CHECK(v->find_first_of("\r\n") == std::string::npos);
    }
    const auto scenario = emu::loadScenario(file);
    // Beyond its limit the file is refused whole, as one that cannot be read.
    FUZZ_CHECK(scenario.has_value() == (size <= platform::limits::kEmulatorScenario));
    if (!scenario) return 0;
    if (!emu::iniValue(text, "Scenario", "BaseAddresses"))
        FUZZ_CHECK(scenario->baseAddresses == std::vector<int32_t>{0x260});
    if (!scenario->image.empty()) FUZZ_CHECK(scenario->image.is_absolute());
    return 0;
}
