// The emulator's image reader on arbitrary files: at most 256 values, one per field from the
// third on of the simulation reader's fields, and a node count only after an "=" in the second
// field. The emulator stands in for a driver that replays the simulation file, so it splits a
// file with the simulation reader's own rule; the fields it reads are the prefix of all.
#include <algorithm>

#include "diagnosis/simulationfile.h"
#include "fuzz_support.h"
#include "platform/textfile.h"
#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv;
    const std::string_view text = fuzzInput(data, size);
    static const std::filesystem::path file = fuzz::scratchDir() / "image.dat";
    fuzz::writeBytes(file, text);

    const std::vector<std::string> fields = splitSimulationFields(text);
    for (const auto& f : fields) FUZZ_CHECK(f.find_first_of("\r\n") == std::string::npos);
    for (const std::size_t n : {0u, 1u, 2u, 258u}) {
        const std::vector<std::string> first = splitSimulationFields(text, n);
        FUZZ_CHECK(first.size() == std::min(fields.size(), static_cast<std::size_t>(n)));
        FUZZ_CHECK(std::equal(first.begin(), first.end(), fields.begin()));
    }

    const emu::Image image = emu::loadImage(file);
    FUZZ_CHECK(image.values.size() <= 256);
    // Beyond its limit the file is refused whole: an empty image.
    if (size > quv::platform::limits::kEmulatorImage) {
        FUZZ_CHECK(image.values.empty() && image.nodeCount == 0);
    } else {
        const std::size_t expected = fields.size() < 2 ? 0 : std::min<std::size_t>(fields.size() - 2, 256);
        FUZZ_CHECK(image.values.size() == expected);
        if (fields.size() < 2 || fields[1].find('=') == std::string::npos) FUZZ_CHECK(image.nodeCount == 0);
    }
    return 0;
}
