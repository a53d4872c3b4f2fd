// What each poll did with its source, and the liveness judged from it: every way a read can fail
// has its class and reason, the host hears only changes of class, the poll's own results and
// events do not depend on it, and time is the test's own clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/liveness.h"
#include "shell_fixture.h"

namespace quv {
namespace {

using namespace std::chrono_literals;
using shell::LiveReason;

// Time moves only when the test says so.
class TestClock : public platform::Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override { return std::chrono::steady_clock::time_point{} + now; }
    std::chrono::system_clock::time_point wallNow() const override { return std::chrono::system_clock::time_point{} + 1h + now; }
    std::chrono::milliseconds now{1000};
};

// Records the outcome notifications besides the events the fixture's host records.
class OutcomeHost : public test::RecordingHost {
public:
    void PollOutcomeChanged(const PollOutcome& o) override { changes.push_back(o.outcome); }
    std::vector<PollOutcomeClass> changes;
};

class PollOutcomeTest : public test::ShellTest {
protected:
    shell::QuvDiagDisplay& start(bool sim = true)
    {
        configurationFile();
        auto s = services();
        s.clock = &clock;
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
        display->setListener(&outcomes);
        outcomes.display = display.get();
        display->InitQuv(sim);
        return *display;
    }
    // One tick, 200 ms after the last.
    void tick()
    {
        clock.now += 200ms;
        ASSERT_TRUE(loop.tick(timer()));
    }
    const PollOutcome& outcome() const { return display->pollOutcome(); }
    shell::LiveState live() const { return display->liveState(); }
    std::filesystem::path simPath() const { return inst.native(kSimFile); }

    TestClock clock;
    OutcomeHost outcomes;
};

TEST_F(PollOutcomeTest, EachWayTheSimulationFileFailsHasItsClassAndNamesTheFile)
{
    struct Case {
        const char* what;
        void (*spoil)(const std::filesystem::path& p);
        PollOutcomeClass outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"deleted", [](const auto& p) { std::filesystem::remove(p); }, PollOutcomeClass::SimFileMissing,
         "simulation file missing: "},
        {"a folder", [](const auto& p) { std::filesystem::remove(p); std::filesystem::create_directory(p); },
         PollOutcomeClass::SimFileNotAFile, "simulation file is not a file: "},
        {"garbage", [](const auto& p) { std::ofstream(p, std::ios::trunc) << "\x01\x02 no image here"; },
         PollOutcomeClass::SimFileNotParseable, "simulation file not parseable"},
        {"a value beyond a byte", [](const auto& p) {
             std::ofstream(p, std::ios::trunc) << "x\r\nNodes=1\r\n0,0,0,0\r\n0,999,255,255,255,1\r\n0,0,0,0,0,0\r\n";
         }, PollOutcomeClass::SimFileNotParseable, "simulation file not parseable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        simulationFile(3);
        start();
        tick();
        ASSERT_EQ(outcome().outcome, PollOutcomeClass::ReadUnchanged);
        c.spoil(simPath());
        tick();
        EXPECT_EQ(outcome().outcome, c.outcome);
        EXPECT_EQ(outcome().result, 0);
        EXPECT_TRUE(outcome().reason.starts_with(c.reason)) << outcome().reason;
        EXPECT_NE(outcome().reason.find(simPath().string()), std::string::npos) << outcome().reason;
        EXPECT_EQ(outcome().subject, simPath().string());
        // The picture is still the last good one for now; five ticks without a good read make
        // it not live, naming the reason.
        EXPECT_TRUE(live().live);
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_TRUE(live().live) << "four failed ticks: 800 ms since the last good read";
        tick();
        EXPECT_FALSE(live().live);
        EXPECT_EQ(live().reason, LiveReason::NoGoodRead);
        EXPECT_NE(shell::notLiveReasonText(live()).find(simPath().string()), std::string::npos);
        // A good file again: live with the very next tick.
        std::filesystem::remove_all(simPath());
        simulationFile(3);
        tick();
        EXPECT_TRUE(wasRead(outcome().outcome));
        EXPECT_TRUE(live().live);
        display.reset();
    }
}

TEST_F(PollOutcomeTest, ADriverCallThatFailsNamesItsNumber)
{
    healthyDriver(test::readyNodes(2));
    start(false);
    tick();
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::ReadUnchanged);
    driver.readFailure = Failure(errDllLoad, "driver gone");
    tick();
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::DriverCallFailed);
    EXPECT_EQ(outcome().failureNumber, errDllLoad);
    EXPECT_EQ(outcome().reason, "driver read failed (48)");
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_FALSE(live().live);
    EXPECT_EQ(shell::notLiveReasonText(live()), "T(QuvDiagLiveDriverFailed|48)");
}

// A cell watched from afar names itself and why in its failure: that is the picture's reason.
TEST_F(PollOutcomeTest, ARemoteCellsFailureIsTheReasonItself)
{
    healthyDriver(test::readyNodes(2));
    start(false);
    tick();
    driver.readFailure = Failure(errRemoteCellNotLive, "cell hall2-5 is offline");
    tick();
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::DriverCallFailed);
    EXPECT_EQ(outcome().failureNumber, errRemoteCellNotLive);
    EXPECT_EQ(outcome().subject, "cell hall2-5 is offline");
    EXPECT_EQ(outcome().reason, "driver read failed (389): cell hall2-5 is offline");
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_FALSE(live().live);
    EXPECT_EQ(shell::notLiveReasonText(live()), "cell hall2-5 is offline");
}

TEST_F(PollOutcomeTest, AQuietCellStaysLiveAndTheHostHearsOnlyChangesOfClass)
{
    simulationFile(3);
    start();
    // Ten minutes of unchanged reads.
    for (int i = 0; i < 5 * 60 * 10; ++i) {
        tick();
        ASSERT_TRUE(live().live) << "tick " << i;
    }
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::ReadUnchanged);
    // Not started (InitQuv's own record changes nothing), then one change to unchanged reads.
    EXPECT_EQ(outcomes.changes, std::vector<PollOutcomeClass>{PollOutcomeClass::ReadUnchanged});
    EXPECT_EQ(outcome().at, std::chrono::steady_clock::time_point{} + clock.now);
    EXPECT_EQ(outcome().wallTime, clock.wallNow());
}

TEST_F(PollOutcomeTest, NoPollsAtAllAreNotLiveAfterTheWindow)
{
    simulationFile(3);
    start();
    tick();
    // The timer went off without a stop being recorded (a host holding it off, say).
    timer().setEnabled(false);
    clock.now += 999ms;
    EXPECT_TRUE(live().live);
    clock.now += 1ms;
    EXPECT_FALSE(live().live);
    EXPECT_EQ(live().reason, LiveReason::NoGoodRead);
    EXPECT_EQ(shell::notLiveReasonText(live()), "T(QuvDiagLiveNoPoll|1)");
}

TEST_F(PollOutcomeTest, AnErrorProtocolIsNotLiveWhileTheReadsCarryIt)
{
    simulationFile(3);
    start();
    tick();
    simulationFile(3, 5);
    tick();
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::ReadChanged);
    EXPECT_EQ(outcome().protocolCode, 5);
    EXPECT_FALSE(live().live);
    EXPECT_EQ(live().reason, LiveReason::ErrorProtocol);
    EXPECT_EQ(shell::notLiveReasonText(live()), "T(QuvDiagLiveErrProt|5)");
    tick();
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::ReadUnchanged);
    EXPECT_FALSE(live().live) << "the unchanged image still carries the protocol";
    // Cleared: live again with that read, although bErrProt stays set until the error view looks.
    simulationFile(3, 0);
    tick();
    EXPECT_TRUE(live().live);
    EXPECT_TRUE(display->bErrProt());
}

TEST_F(PollOutcomeTest, StoppedAndHaltedPollingAreNotLiveAtOnce)
{
    simulationFile(3);
    start();
    tick();
    display->setbIsRun(false);
    tick();
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::PollingHalted);
    EXPECT_EQ(live().reason, LiveReason::PollingHalted);
    display->setbIsRun(true);
    tick();
    EXPECT_TRUE(live().live);

    int16_t unused = 0;
    display->ResetQuv(unused);
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::PollingStopped);
    EXPECT_EQ(live().reason, LiveReason::PollingStopped);
    EXPECT_EQ(shell::notLiveReasonText(live()), "T(QuvDiagLiveStopped)");
    // A new start is judged from its own polls.
    display->InitQuv(true);
    EXPECT_EQ(outcome().outcome, PollOutcomeClass::NotStarted);
    EXPECT_TRUE(live().live);
    tick();
    EXPECT_TRUE(live().live);
    EXPECT_EQ(outcomes.changes,
              (std::vector<PollOutcomeClass>{PollOutcomeClass::ReadUnchanged, PollOutcomeClass::PollingHalted,
                                             PollOutcomeClass::ReadUnchanged, PollOutcomeClass::PollingStopped,
                                             PollOutcomeClass::NotStarted, PollOutcomeClass::ReadUnchanged}));
}

// A node time-out halts the display. The halt names the first node that does not answer by its
// number and its tile's short label, each report names its own node, and no read shows the
// picture live before polling runs again: neither the read that halted it nor the read of
// CloseView.
TEST_F(PollOutcomeTest, AHaltByATimeOutNamesTheNodeAndNoReadIsLiveUntilPollingRuns)
{
    const auto image = [&](const char* node2, const char* node3) {
        inst.writeFile(kSimFile, std::string("Test circuit\r\nNodes=3\r\n0,0,0,0\r\n0,255,1,255,255,15\r\n") + node2 +
                                     "\r\n" + node3 + "\r\n0,0,0,0,0,0\r\n");
    };
    image("1,255,1,247,255,10", "2,255,1,255,255,6");
    // The tiles' short labels are the node types' LABEL2 looked up as texts: T(PWR), T(DOOR1).
    start();
    outcomes.onCloseView = [&](int16_t&) { display->setiViewType(control::kViewCircuit); };
    tick();
    ASSERT_TRUE(live().live);
    outcomes.changes.clear();
    display->setcErrColl(nullptr);

    image("255,0,0,0,0,0", "255,0,0,0,0,0");
    tick();
    EXPECT_FALSE(display->bIsRun());
    EXPECT_EQ(entries(), (std::vector<std::string>{"T(QuvFatalERR)", "T(QuvInternalERR14Node|2 (T(PWR)))", "T(QuvDiagTimeOutInfo)",
                                                   "T(QuvFatalERR)", "T(QuvInternalERR14Node|3 (T(DOOR1)))",
                                                   "T(QuvDiagTimeOutInfo)"}));
    const auto halted = [&](const std::string& what) {
        EXPECT_EQ(outcome().outcome, PollOutcomeClass::PollingHalted) << what;
        EXPECT_EQ(outcome().failureNumber, QuvCircuit::kErrNodeTimeout) << what;
        EXPECT_EQ(outcome().subject, "2 (T(PWR))") << what;
        EXPECT_EQ(outcome().reason, "polling halted: node 2 (T(PWR)) does not answer") << what;
        EXPECT_EQ(live().reason, LiveReason::PollingHalted) << what;
        EXPECT_EQ(shell::notLiveReasonText(live()), "T(QuvDiagLiveHaltedTimeOut|2 (T(PWR)))") << what;
        EXPECT_EQ(shell::notLiveHintText(live()), "T(QuvDiagLiveHintHalted)") << what;
    };
    halted("the halting tick");
    // Leaving a detail view reads once more, but the display stays halted.
    display->ShowErr();
    display->CloseView();
    halted("after CloseView");
    tick();
    halted("a tick later");
    EXPECT_EQ(outcomes.changes, std::vector<PollOutcomeClass>{PollOutcomeClass::PollingHalted});

    // The host lets polling run again: reads count, and the next halt is judged afresh.
    display->setbIsRun(true);
    tick();
    EXPECT_TRUE(live().live);
    EXPECT_EQ(shell::notLiveHintText(live()), "");
    display->setbIsRun(false);
    tick();
    EXPECT_EQ(outcome().failureNumber, 0);
    EXPECT_EQ(shell::notLiveReasonText(live()), "T(QuvDiagLiveHalted)");

    int16_t unused = 0;
    display->ResetQuv(unused);
    EXPECT_EQ(shell::notLiveHintText(live()), "T(QuvDiagLiveHintStopped)");
}

// A driver read with a value no byte can hold: six values of the faulty image stand in for the
// error protocol. Out of range themselves, the read fails and halts the display until the next
// start; bytes with a first value other than 0, the picture shows that protocol until a read
// changes the image, since the good image that follows reads as unchanged.
TEST_F(PollOutcomeTest, WhatAFaultyDriverImageLeavesUntilTheImageChangesOrAStart)
{
    struct Case {
        const char* what;
        std::size_t position;  // of the faulty value: 4 header values, then 6 per node
        LiveReason afterGoodRead;
        LiveReason afterChange;
    };
    const Case cases[] = {
        // The stand-in holds node 1's values, the faulty one among them.
        {"A1 of node 1", 4 + 1, LiveReason::PollingHalted, LiveReason::PollingHalted},
        // The stand-in starts with node 2's number, 1.
        {"A1 of node 2", 4 + 6 + 1, LiveReason::ErrorProtocol, LiveReason::Live},
    };
    for (const Case& c : cases) {
        const std::vector<test::NodeImage> good = test::readyNodes(3);
        healthyDriver(good);
        start(false);
        tick();
        ASSERT_TRUE(live().live) << c.what;

        std::vector<int32_t> faulty = test::driverImage(good);
        faulty[c.position] = 300;
        driver.image = faulty;
        tick();
        EXPECT_FALSE(live().live) << c.what;
        driver.image = test::driverImage(good);
        tick();
        EXPECT_EQ(live().reason, c.afterGoodRead) << c.what;
        std::vector<test::NodeImage> changed = good;
        changed[2].A1 = 0x7F;
        driver.image = test::driverImage(changed);
        tick();
        EXPECT_EQ(live().reason, c.afterChange) << c.what;
        // A new start reads afresh.
        display->InitQuv(false);
        tick();
        EXPECT_TRUE(live().live) << c.what;
    }
}

TEST_F(PollOutcomeTest, ADisplayNeverStartedIsNotLive)
{
    auto s = services();
    s.clock = &clock;
    display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
    EXPECT_EQ(display->pollOutcome().outcome, PollOutcomeClass::NotStarted);
    EXPECT_EQ(display->liveState().reason, LiveReason::NotStarted);
}

TEST_F(PollOutcomeTest, RecordingTheOutcomeChangesNoEventOfThePoll)
{
    // The same failing and recovering sequence, heard by a host that only records events: the
    // events are those of the poll alone (the outcome notifications go to their own handler).
    simulationFile(3);
    start();
    tick();
    outcomes.events.clear();
    std::filesystem::remove(simPath());
    tick();
    tick();
    simulationFile(3, 7);
    tick();
    EXPECT_TRUE(outcomes.events.empty()) << outcomes.events.front();
    EXPECT_TRUE(display->bErrProt()) << "the protocol report still reaches the error channel";
}

}  // namespace
}  // namespace quv
