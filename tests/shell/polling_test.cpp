#include <gtest/gtest.h>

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
        display->seams().DataChange = [this] {
            ++refreshes;
            timerDuringRefresh = timer().Enabled();
        };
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
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(display->bNewData());
    EXPECT_FALSE(timerDuringRefresh);
    EXPECT_TRUE(timer().Enabled());
    // The poll's records wait in cReadData for the refresh; the model keeps its own.
    ASSERT_EQ(display->context().cReadData.Count(), 3);
    EXPECT_EQ(display->context().cReadData(2).lDiagData.InDataA1, 127);
    EXPECT_EQ(display->circuit()->cNodes(2).lDiagData.InDataA1, 255);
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
    struct Case {
        const char* what;
        std::function<void()> refresh;
        std::string logged;
    };
    const Case cases[] = {
        {"a failure", [] { throw Failure(errInvalidCall, "refresh broke"); }, " QuvDisplayOCX.Timer: refresh broke"},
        {"another exception", [] { throw std::out_of_range("index"); },
         " QuvDisplayOCX.Timer: " + standardDescription(errSubscript)},
    };
    for (const auto& c : cases) {
        logOn();
        running();
        display->seams().DataChange = c.refresh;
        // Another image, so that the read counts as changed.
        simulationFile(2);
        ASSERT_TRUE(loop.tick(timer())) << c.what;
        EXPECT_FALSE(timer().Enabled()) << c.what;
        EXPECT_TRUE(display->bIsRun()) << c.what;
        EXPECT_FALSE(loop.tick(timer())) << c.what;
        EXPECT_TRUE(host.events.empty()) << c.what;
        EXPECT_EQ(logCount(c.logged), 1u) << c.what;
        inst.removeLogFile();
    }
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

}  // namespace
}  // namespace quv
