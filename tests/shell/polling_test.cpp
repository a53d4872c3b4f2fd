#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

class Polling : public test::ShellTest {
protected:
    // A running display in simulation over three nodes, counting the refreshes.
    void running()
    {
        simulationFile(3);
        make().InitQuv(true);
        host.events.clear();
        // The refresh of the circuit view shows on node element 2.
        auto& node = display->form().QuvDiagNode(2);
        node.setiErrColor(0x0000FF);
        node.Shape1.changed.connect([this](std::string_view) {
            ++refreshes;
            timerDuringRefresh = timer().Enabled();
        });
    }

    int refreshes = 0;
    bool timerDuringRefresh = true;
};

TEST_F(Polling, ATickRefreshesOnlyWhenTheDataChanged)
{
    running();
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(display->bNewData());
    EXPECT_TRUE(timer().Enabled());

    inst.writeFile(kSimFile, "Test circuit\r\nNodes=3\r\n0,0,0,0\r\n0,255,255,255,255,1\r\n1,127,255,255,255,1\r\n"
                             "2,255,255,255,255,1\r\n0,0,0,0,0,0\r\n");
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_GT(refreshes, 0);
    EXPECT_TRUE(display->bNewData());
    EXPECT_FALSE(timerDuringRefresh);
    EXPECT_TRUE(timer().Enabled());
    // The refresh adopted the poll's records and painted node 2 in its error colour (its
    // channels disagree on bit 7).
    ASSERT_EQ(display->circuit()->cNodes.Count(), 3);
    EXPECT_EQ(display->circuit()->cNodes(2).lDiagData.InDataA1, 127);
    EXPECT_EQ(display->form().QuvDiagNode(2).iIsError, kNodeError);
}

TEST_F(Polling, AHaltedDisplayTicksWithoutReading)
{
    healthyDriver(test::readyNodes(2));
    make().InitQuv(false);
    display->setbIsRun(false);
    const auto reads = driver.readCounts.size();
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(driver.readCounts.size(), reads);
    EXPECT_TRUE(timer().Enabled());
}

TEST_F(Polling, AFailingTickLeavesTheTimerOffAndTellsOnlyTheLog)
{
    logOn();
    running();
    // The model went away under the running display: the read inside the tick fails.
    display->context().c_QuvCircuit.reset();
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_FALSE(timer().Enabled());
    EXPECT_TRUE(display->bIsRun());
    EXPECT_FALSE(loop.tick(timer()));
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(logCount(" QuvDisplayOCX.Timer: " + standardDescription(errObjectNotSet)), 1u);
}

TEST_F(Polling, ResetQuvStopsPollingAndAnswersWithTheNodeCountOrTheFailure)
{
    struct Case {
        const char* what;
        bool started;
        bool logging;
        int16_t result;
        std::size_t logged;
    };
    const Case cases[] = {
        {"running", true, true, 2, 0},
        {"before InitQuv, logging on", false, true, static_cast<int16_t>(-errObjectNotSet), 1},
        {"before InitQuv, logging off", false, false, static_cast<int16_t>(-errObjectNotSet), 0},
    };
    for (const auto& c : cases) {
        display.reset();
        resetQuvGlobal();
        driver = test::FakeDriver();
        healthyDriver(test::readyNodes(2));
        make();
        if (c.started) display->InitQuv(false);
        if (c.logging) logOn();
        int16_t resetData = 77;
        EXPECT_EQ(display->ResetQuv(resetData), c.result) << c.what;
        EXPECT_EQ(resetData, 77) << c.what;
        EXPECT_EQ(driver.deInitCalls, c.started ? 1 : 0) << c.what;
        EXPECT_FALSE(timer().Enabled()) << c.what;
        EXPECT_FALSE(loop.tick(timer())) << c.what;
        EXPECT_EQ(logCount("ResetQuv: " + standardDescription(errObjectNotSet)), c.logged) << c.what;
        inst.removeLogFile();
    }
}

TEST_F(Polling, AResetInsideATickIsNotUndoneByTheTick)
{
    // The host stops the display from its error handler while a poll meets a time-out.
    healthyDriver(test::readyNodes(2));
    make().InitQuv(false);
    host.events.clear();
    host.onQuvDiagError = [this] {
        int16_t unused = 0;
        display->ResetQuv(unused);
    };
    driver.image = test::driverImage({test::NodeImage{0}, test::NodeImage{255}});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(host.events, std::vector<std::string>{"QuvDiagError"});
    EXPECT_FALSE(timer().Enabled());
    EXPECT_FALSE(loop.tick(timer()));
}

TEST_F(Polling, PollingResumesWithTheNextStartAfterAReset)
{
    running();
    int16_t unused = 0;
    display->ResetQuv(unused);
    ASSERT_FALSE(loop.tick(timer()));
    display->InitQuv(true);
    EXPECT_TRUE(loop.tick(timer()));
}

// Who switches polling on again: a view switches it on at its end, SetNext asks for it, and
// after ResetQuv (also one inside the operation's own event) nothing does, and nothing reads
// the driver, until the next InitQuv.
TEST_F(Polling, NoOperationRestartsPollingThatResetQuvStopped)
{
    using Operation = std::function<void(shell::QuvDiagDisplay&)>;
    const std::pair<const char*, Operation> operations[] = {
        {"ShowState", [](shell::QuvDiagDisplay& d) { d.ShowState(); }},
        {"ShowErr", [](shell::QuvDiagDisplay& d) { d.ShowErr(); }},
        {"ShowConf", [](shell::QuvDiagDisplay& d) { d.ShowConf(); }},
        {"SetNext", [](shell::QuvDiagDisplay& d) { d.SetNext(); }},
        {"CloseView", [](shell::QuvDiagDisplay& d) { d.CloseView(); }},
    };
    enum class Before { running, reset, resetInItsEvent, timerOff };
    struct Case {
        const char* what;
        Before before;
        std::map<std::string, bool> on;  // by operation: polling on afterwards
    };
    const Case cases[] = {
        {"running", Before::running, {{"ShowState", true}, {"ShowErr", true}, {"ShowConf", true}, {"SetNext", true}, {"CloseView", true}}},
        {"after ResetQuv", Before::reset, {}},
        // SetNext raises no event: nothing resets.
        {"ResetQuv in the operation's event", Before::resetInItsEvent, {{"SetNext", true}}},
        // As a failing tick leaves it: off, but not stopped; a view polls again.
        {"timer off", Before::timerOff, {{"ShowState", true}, {"ShowErr", true}, {"ShowConf", true}, {"SetNext", true}}},
    };
    configurationFile();
    for (const auto& c : cases) {
        for (const auto& [name, operation] : operations) {
            const std::string what = std::string(c.what) + ", " + name;
            healthyDriver(test::readyNodes(2));
            make().InitQuv(false);
            ASSERT_EQ(display->circuit()->iInitOk, 0) << what;
            int16_t unused = 0;
            const auto reset = [&] { display->ResetQuv(unused); };
            host.onViewEvent = [&] {
                if (c.before == Before::resetInItsEvent) reset();
            };
            host.onCloseView = [&](int16_t&) {
                display->setiViewType(0);
                if (c.before == Before::resetInItsEvent) reset();
            };
            if (c.before == Before::reset) reset();
            if (c.before == Before::timerOff) timer().setEnabled(false);
            const std::size_t reads = driver.readCounts.size();

            operation(*display);
            const bool on = c.on.contains(name) && c.on.at(name);
            EXPECT_EQ(timer().Enabled(), on) << what;
            EXPECT_EQ(loop.tick(timer()), on) << what;
            // Stopped by ResetQuv: not even CloseView's own poll reads the driver.
            if (!on && c.before != Before::timerOff) {
                EXPECT_EQ(driver.readCounts.size(), reads) << what;
            }
            host.onViewEvent = nullptr;
            host.onCloseView = nullptr;
            display.reset();
        }
    }
}

}  // namespace
}  // namespace quv
