// The display over a driver that stops answering, through the worker and the isolated channel:
// ticks, starts and stops fail instead of waiting for it, no call is made while one is out, the
// poll outcome tells why, and reads are good again once the driver answers. How long each takes
// is measured by bench/driverdeadline_bench.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "diagnosis/polloutcome.h"
#include "platform/driver.h"
#include "platform/driverchannel.h"
#include "shell/liveness.h"
#include "shell_fixture.h"

namespace quv {
namespace {

using namespace std::chrono_literals;
using platform::DriverChannelKind;

constexpr auto kDeadline = 50ms;

// How many lines of text hold every one of parts.
std::size_t linesWith(const std::string& text, std::initializer_list<std::string_view> parts)
{
    std::size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += std::all_of(parts.begin(), parts.end(), [&](std::string_view p) { return line.find(p) != std::string::npos; });
    return n;
}

constexpr const char* kMissed = "gave no answer within 50 ms";
constexpr const char* kNotMade = "not made, an earlier call has not returned yet";

class DriverDeadline : public test::ShellTest, public ::testing::WithParamInterface<DriverChannelKind> {
protected:
    void makeOverFaultyDriver()
    {
        configurationFile();
        auto s = services();
        s.circuit.makeDriver = [kind = GetParam()]() -> std::unique_ptr<platform::Driver> {
            if (kind == DriverChannelKind::Worker)
                return platform::openWorkerChannel(platform::openDriverLibrary(QUVFUNC_FAULTY_PATH), {kDeadline, kDeadline});
            platform::DriverChannelSettings settings;
            settings.kind = kind;
            settings.deadlines = {kDeadline, kDeadline};
            settings.helper = QUVDIAG_DRIVERHOST_PATH;
            settings.restartDelay = 10ms;
            return platform::openIsolatedChannel(QUVFUNC_FAULTY_PATH, settings);
        };
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
        display->setListener(&host);
        host.display = display.get();
    }

    void running()
    {
        makeOverFaultyDriver();
        display->InitQuv(false);
        ASSERT_EQ(display->circuit()->iInitOk, 0);
        ASSERT_TRUE(loop.tick(timer()));
        ASSERT_TRUE(wasRead(display->pollOutcome().outcome));
        host.events.clear();
    }

    PollOutcomeClass tick()
    {
        EXPECT_TRUE(loop.tick(timer()));
        return display->pollOutcome().outcome;
    }

    test::FaultFile fault;
};

TEST_P(DriverDeadline, AHangingReadFailsItsTickAndLaterTicksCallNothingWhileItIsOut)
{
    inst.createLogFile();
    running();
    fault.set("hang");
    // The count is asked and answered (the pause is the test's), then the read misses.
    EXPECT_EQ(tick(), PollOutcomeClass::DriverNotAnswering);
    EXPECT_EQ(display->pollOutcome().failureNumber, errDriverNotAnswering);
    EXPECT_EQ(linesWith(inst.logText(), {"QuvReadData :", "QuvRead ", kMissed}), 1u) << inst.logText();

    // Each later tick fails without a call (its count is not made), so none waits for the
    // driver.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(), PollOutcomeClass::DriverNotAnswering);
    EXPECT_EQ(linesWith(inst.logText(), {"QuvReadData :", "QuvGetNodes ", kNotMade}), 5u) << inst.logText();
    EXPECT_EQ(linesWith(inst.logText(), {kMissed}), 1u) << inst.logText();
    // Failed reads neither stop nor halt polling, and the host hears no error.
    EXPECT_TRUE(timer().Enabled());
    EXPECT_TRUE(display->bIsRun());
    EXPECT_TRUE(host.events.empty());

    fault.set("healthy");
    EXPECT_TRUE(test::eventually([&] { return wasRead(tick()); }));
}

TEST_P(DriverDeadline, AStartOverAHangingDriverFailsAndCallsNothingMore)
{
    inst.createLogFile();
    makeOverFaultyDriver();
    fault.set("hang QuvInit");
    // The first base address misses the deadline; the second is not tried while it is out.
    display->InitQuv(false);
    EXPECT_EQ(display->circuit()->iInitOk, QuvCircuit::kInitNoDriver);
    EXPECT_FALSE(timer().Enabled());
    EXPECT_EQ(linesWith(inst.logText(), {"QuvInit ", kMissed}), 1u) << inst.logText();
    EXPECT_EQ(linesWith(inst.logText(), {"QuvInit ", kNotMade}), 1u) << inst.logText();
}

TEST_P(DriverDeadline, AStopAndTheDisplaysEndDoNotWaitForAHangingDriver)
{
    inst.createLogFile();
    running();
    fault.set("hang QuvDeInit");
    int16_t unused = 0;
    // The stop misses its deadline; the count after it is not made: the count of a failed
    // request.
    EXPECT_EQ(display->ResetQuv(unused), 255);
    EXPECT_EQ(linesWith(inst.logText(), {"QuvDeInit ", kMissed}), 1u) << inst.logText();
    EXPECT_EQ(linesWith(inst.logText(), {"QuvGetNodes ", kNotMade}), 1u) << inst.logText();
    // The display ends while the stop still hangs (until the fault file is healthy again at the
    // end of the test): it does not wait for it, or the test would not end.
    display.reset();
}

INSTANTIATE_TEST_SUITE_P(, DriverDeadline, ::testing::Values(DriverChannelKind::Worker, DriverChannelKind::Isolated),
                         [](const auto& param) {
                             return param.param == DriverChannelKind::Worker ? std::string("Worker") : std::string("Isolated");
                         });

class IsolatedDriver : public DriverDeadline {};

TEST_P(IsolatedDriver, ADriverThatDiesFailsTheTickAndTheDisplayReadsAgainOnceItIsBack)
{
    const test::RawSegv rawSegv;
    for (const char* death : {"crash", "abort", "exit"}) {
        SCOPED_TRACE(death);
        running();
        fault.set(death);
        EXPECT_EQ(tick(), PollOutcomeClass::DriverCallFailed);
        EXPECT_EQ(display->pollOutcome().failureNumber, errDriverHelperLost);
        // The outcome says what became of the helper, for the picture once it is not live.
        EXPECT_THAT(display->pollOutcome().subject, ::testing::HasSubstr("the driver helper ended"));
        EXPECT_TRUE(timer().Enabled());
        fault.set("healthy");
        EXPECT_TRUE(test::eventually([&] { return wasRead(tick()); }));
        display.reset();
    }
}

// A helper that cannot be started fails the start, and the picture's reason names the helper
// and why, not only that polling stopped.
TEST_P(IsolatedDriver, AHelperThatCannotStartStopsTheDisplayWithItsReason)
{
    configurationFile();
    auto s = services();
    const std::string missing = (inst.root() / "none/quvdiag-driverhost").string();
    s.circuit.makeDriver = [missing]() -> std::unique_ptr<platform::Driver> {
        platform::DriverChannelSettings settings;
        settings.kind = DriverChannelKind::Isolated;
        settings.deadlines = {kDeadline, kDeadline};
        settings.helper = missing;
        return platform::openIsolatedChannel(QUVFUNC_FAULTY_PATH, settings);
    };
    display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
    display->setListener(&host);
    host.display = display.get();
    display->InitQuv(false);
    EXPECT_EQ(display->circuit()->iInitOk, QuvCircuit::kInitNoDriver);
    const PollOutcome& o = display->pollOutcome();
    EXPECT_EQ(o.outcome, PollOutcomeClass::PollingStopped);
    EXPECT_EQ(o.failureNumber, errDriverHelperLost);
    EXPECT_THAT(o.subject, ::testing::HasSubstr(missing + " could not be started"));
    EXPECT_THAT(o.reason, ::testing::StartsWith("polling stopped: "));
    const std::string why = shell::notLiveReasonText(display->liveState());
    EXPECT_THAT(why, ::testing::HasSubstr(missing + " could not be started: No such file or directory"));
}

INSTANTIATE_TEST_SUITE_P(, IsolatedDriver, ::testing::Values(DriverChannelKind::Isolated),
                         [](const auto&) { return std::string("Isolated"); });

}  // namespace
}  // namespace quv
