// The display over a driver that stops answering, through the worker and the isolated channel:
// ticks, starts and stops take at most a deadline, the poll outcome tells why, and reads are
// good again once the driver answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "diagnosis/polloutcome.h"
#include "platform/driver.h"
#include "platform/driverchannel.h"
#include "shell/liveness.h"
#include "shell_fixture.h"

namespace quv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::DriverChannelKind;

constexpr auto kDeadline = 50ms;
// What a machine under load may add to a deadline before the caller is back.
constexpr auto kSlack = 150ms;

std::chrono::milliseconds timeOf(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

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

TEST_P(DriverDeadline, AHangingReadFailsItsTickWithinTheDeadlineAndLaterTicksReturnAtOnce)
{
    running();
    fault.set("hang");
    PollOutcomeClass first{};
    // The count is asked and waited for (the pause is the test's), then the read misses.
    EXPECT_LT(timeOf([&] { first = tick(); }), kDeadline + kSlack);
    EXPECT_EQ(first, PollOutcomeClass::DriverNotAnswering);
    EXPECT_EQ(display->pollOutcome().failureNumber, errDriverNotAnswering);

    const auto later = timeOf([&] {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(), PollOutcomeClass::DriverNotAnswering);
    });
    EXPECT_LT(later, kDeadline);
    // Failed reads neither stop nor halt polling, and the host hears no error.
    EXPECT_TRUE(timer().Enabled());
    EXPECT_TRUE(display->bIsRun());
    EXPECT_TRUE(host.events.empty());

    fault.set("healthy");
    EXPECT_TRUE(test::eventually([&] { return wasRead(tick()); }));
}

TEST_P(DriverDeadline, AStartOverAHangingDriverFailsWithinTheDeadline)
{
    makeOverFaultyDriver();
    fault.set("hang QuvInit");
    // The first base address misses the deadline; every call after it fails at once.
    EXPECT_LT(timeOf([&] { display->InitQuv(false); }), kDeadline + kSlack);
    EXPECT_EQ(display->circuit()->iInitOk, QuvCircuit::kInitNoDriver);
    EXPECT_FALSE(timer().Enabled());
}

TEST_P(DriverDeadline, AStopAndTheDisplaysEndDoNotWaitForAHangingDriver)
{
    running();
    fault.set("hang QuvDeInit");
    int16_t unused = 0;
    int16_t result = 0;
    EXPECT_LT(timeOf([&] { result = display->ResetQuv(unused); }), kDeadline + kSlack);
    // The count after the stop failed at once: the count of a failed request.
    EXPECT_EQ(result, 255);
    EXPECT_LT(timeOf([&] { display.reset(); }), kDeadline + kSlack);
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
