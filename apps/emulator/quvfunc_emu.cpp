// libquvfunc-emu: a driver library that answers from a scenario file instead of a
// safety-circuit interface (see docs/emulator.md).
//
// The scenario and the image are looked at at every call and parsed again when they changed, so
// whatever a test or a demonstrator edits takes effect at the next call; the kernel's notices of
// their folders spare the look at files nothing touched. Besides the parsed
// files, the only state kept between calls is whether the driver was started and how far the
// node-count sequence has got.
#include <algorithm>
#include <exception>
#include <mutex>

#include "quvfunc.h"
#include "scenario.h"

namespace {

struct Session {
    std::mutex mutex;
    bool started = false;
    std::size_t nextCount = 0;  // position in the scenario's NodeCounts
    quv::emu::ScenarioSource source;
};

Session session;

// Every call that answers from the files begins here, so that it sees whatever was done to them
// before it.
const quv::emu::Scenario* currentScenario()
{
    session.source.beginCall();
    return session.source.scenario();
}

// The scenario that should answer a data call now; nullptr when the call reports failure.
const quv::emu::Scenario* answeringScenario()
{
    const auto* scenario = currentScenario();
    if (scenario && !session.started && !scenario->answerWhenStopped) return nullptr;
    return scenario;
}

}  // namespace

// Nothing may unwind into the caller: a C caller cannot handle it and the display must not die
// of a broken scenario. Every entry point therefore answers "failure" when anything goes wrong.

extern "C" QUVFUNC_EXPORT void QuvInit(int32_t* status)
{
    if (status == nullptr) return;
    try {
        const std::lock_guard lock(session.mutex);
        const auto* scenario = currentScenario();
        int32_t result = 0;
        if (scenario && std::ranges::find(scenario->baseAddresses, *status) != scenario->baseAddresses.end())
            result = scenario->initStatus;
        session.started = result > 0;
        if (session.started) session.nextCount = 0;
        *status = result;
    } catch (...) {
        *status = 0;
    }
}

extern "C" QUVFUNC_EXPORT void QuvDeInit(void)
{
    try {
        const std::lock_guard lock(session.mutex);
        session.started = false;
    } catch (...) {
    }
}

extern "C" QUVFUNC_EXPORT void QuvGetNodes(int32_t* count)
{
    if (count == nullptr) return;
    try {
        const std::lock_guard lock(session.mutex);
        const auto* scenario = answeringScenario();
        int32_t result = 0;
        if (scenario && !scenario->nodeCounts.empty()) {
            const auto& counts = scenario->nodeCounts;
            result = counts[std::min(session.nextCount, counts.size() - 1)];
            session.nextCount = std::min(session.nextCount + 1, counts.size());
        } else if (scenario) {
            result = session.source.image(scenario->image).nodeCount;
        }
        *count = result;
    } catch (...) {
        *count = 0;
    }
}

extern "C" QUVFUNC_EXPORT void QuvRead(int32_t* buffer, int32_t* /*count*/)
{
    if (buffer == nullptr) return;
    std::fill(buffer, buffer + QUVFUNC_IMAGE_SIZE, 0);
    try {
        const std::lock_guard lock(session.mutex);
        if (const auto* scenario = answeringScenario()) {
            const auto& image = session.source.image(scenario->image);
            std::copy_n(image.values.begin(), std::min<std::size_t>(image.values.size(), QUVFUNC_IMAGE_SIZE), buffer);
        }
    } catch (...) {
        std::fill(buffer, buffer + QUVFUNC_IMAGE_SIZE, 0);
    }
}
