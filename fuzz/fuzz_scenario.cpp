// Scenarios (what play reads, what record writes) from arbitrary text: a text is either refused
// with a failure or read into steps in time order, whose written form reads back the same;
// applying the changes to an image never does more than fail.
#include "fuzz_support.h"
#include "cli/scenario.h"
#include "support/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv;
    const std::string text(fuzzInput(data, size));
    cli::Scenario s;
    try {
        s = cli::parseScenario(text);
    } catch (const Failure&) {
        return 0;
    }
    for (std::size_t i = 1; i < s.steps.size(); ++i) FUZZ_CHECK(s.steps[i - 1].at < s.steps[i].at);
    const std::string written = cli::formatScenario(s);
    const std::string again = cli::formatScenario(cli::parseScenario(written));
    FUZZ_CHECK_MSG(again == written, "written:\n" + written + "\nread back and written:\n" + again);

    cli::ScenarioImage image;
    for (const auto& step : s.steps) {
        for (const auto& c : s.changesOf(step)) {
            try {
                cli::applyChange(image, s, c);
            } catch (const Failure&) {
            }
        }
    }
    // The image as the display would read it: a simulation file's text reads back the image.
    try {
        const cli::ScenarioImage back = cli::parseSimulationText(image.toSimulationText());
        FUZZ_CHECK(back.values == image.values);
    } catch (const Failure&) {
    }
    return 0;
}
