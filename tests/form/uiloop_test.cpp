/*
 * Drives a timer by hand through a manual UI loop and checks when a tick arrives. Ticks and posted
 * calls wait in one queue that doEvents or runPending works off, and the log records what ran and
 * in which order. Disabling or destroying a timer takes its waiting tick out of that queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "form/manualuiloop.h"
#include "form/timer.h"

namespace quv::form {
namespace {

using test::failureOf;

// The timer starts disabled, so a test has to enable it before a queued tick can be logged.
struct Fixture {
    ManualUiLoop loop;
    Timer timer{"Timer1"};
    std::vector<std::string> log;
    Fixture()
    {
        timer.setInterval(200);
        timer.setEnabled(false);
        timer.setLoop(&loop);
        // The handler captures this, so a fixture must stay at the address where it was built.
        timer.tick.connect([this] { log.push_back("tick"); });
    }
};

TEST(ManualUiLoop, ATickReachesOnlyAnEnabledTimerWithAnInterval)
{
    struct Case {
        bool enabled;
        int32_t interval;
        bool ticks;
    } cases[] = {{true, 200, true}, {false, 200, false}, {true, 0, false}};
    for (const auto& c : cases) {
        Fixture f;
        f.timer.setInterval(c.interval);
        f.timer.setEnabled(c.enabled);
        EXPECT_EQ(f.loop.tick(f.timer), c.ticks);
        EXPECT_EQ(f.log.size(), c.ticks ? 1u : 0u);
    }
    Fixture f;
    // Intervals of -1 and 65536 are refused with failure 380; 65536 is one more than 16 bits can
    // hold.
    EXPECT_EQ(failureOf([&] { f.timer.setInterval(-1); }), 380);
    EXPECT_EQ(failureOf([&] { f.timer.setInterval(65536); }), 380);
}

TEST(ManualUiLoop, DisablingCancelsAPendingTickEvenWhenEnabledAgainBeforeItRuns)
{
    Fixture f;
    f.timer.setEnabled(true);
    f.loop.postTick(f.timer);
    f.loop.postTick(f.timer);  // the system keeps one elapsed interval per timer
    EXPECT_EQ(f.loop.pendingCount(), 1u);
    // What the poll cycle does while events are pending: off, work, on again.
    f.timer.setEnabled(false);
    f.timer.setEnabled(true);
    EXPECT_FALSE(f.loop.hasPendingTick(f.timer));
    f.loop.runPending();
    EXPECT_TRUE(f.log.empty());
}

TEST(ManualUiLoop, AnEventThatDisablesTheTimerDropsATickQueuedBehindIt)
{
    Fixture f;
    f.timer.setEnabled(true);
    // The call runs ahead of the tick in the same doEvents pass, so the cancellation must also
    // reach work that pass was about to run.
    f.loop.post([&] {
        f.log.push_back("host call");
        f.timer.setEnabled(false);
        f.timer.setEnabled(true);
    });
    f.loop.postTick(f.timer);
    f.loop.doEvents();
    EXPECT_EQ(f.log, (std::vector<std::string>{"host call"}));
    EXPECT_EQ(f.loop.doEventsCalls(), 1);
}

TEST(ManualUiLoop, DoEventsRunsWhatWasPendingThenAndLeavesWhatArrivesMeanwhile)
{
    Fixture f;
    f.timer.setEnabled(true);
    f.loop.post([&] {
        f.log.push_back("first");
        f.loop.post([&] { f.log.push_back("queued by first"); });
    });
    f.loop.postTick(f.timer);
    f.loop.doEvents();
    EXPECT_EQ(f.log, (std::vector<std::string>{"first", "tick"}));
    // What remains is the call that "first" posted while doEvents was running; the next runPending
    // picks it up.
    EXPECT_EQ(f.loop.pendingCount(), 1u);
    f.loop.runPending();
    EXPECT_EQ(f.log.back(), "queued by first");
}

TEST(ManualUiLoop, TimersAndLoopMayGoInEitherOrder)
{
    ManualUiLoop loop;
    {
        auto t = std::make_unique<Timer>("Timer1");
        t->setInterval(200);
        t->setLoop(&loop);
        loop.postTick(*t);
        EXPECT_EQ(loop.pendingCount(), 1u);
    }
    EXPECT_EQ(loop.pendingCount(), 0u) << "a destroyed timer's tick is dropped";
    auto t = std::make_unique<Timer>("Timer1");
    {
        ManualUiLoop shortLived;
        t->setLoop(&shortLived);
    }
    // The loop's end clears the timer's pointer to it.
    EXPECT_EQ(t->loop(), nullptr);
    t->setEnabled(false);  // must not reach the loop that is gone
}

}  // namespace
}  // namespace quv::form
