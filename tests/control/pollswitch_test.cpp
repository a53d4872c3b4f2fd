/*
 * Checks how a pause and a stop share one timer. A pause switches the timer off when it is created
 * and on again when it ends, unless polling was stopped in between. Each test drives a real timer
 * object through the switch and looks only at whether it is enabled.
 */
#include <gtest/gtest.h>

#include <functional>

#include "control/pollswitch.h"
#include "form/timer.h"

namespace quv {
namespace {

using control::PollPause;
using control::PollSwitch;

// What a pause leaves behind, by what happened inside it (the host's handler of a view event).
TEST(PollPause, SwitchesPollingOnUnlessStoppedMeanwhile)
{
    struct Case {
        const char* what;
        bool onBefore;
        std::function<void(PollSwitch&)> inside;
        bool onAfter;
    };
    const Case cases[] = {
        {"on before", true, [](PollSwitch&) {}, true},
        {"off before (a failed tick)", false, [](PollSwitch&) {}, true},
        {"stopped inside", true, [](PollSwitch& p) { p.stop(); }, false},
        {"stopped and started again inside", true, [](PollSwitch& p) { p.stop(); p.start(); }, true},
        {"started inside", false, [](PollSwitch& p) { p.start(); }, true},
        {"a nested pause", true, [](PollSwitch& p) { PollPause inner(p); }, true},
        {"a nested pause that is stopped", true, [](PollSwitch& p) { PollPause inner(p); p.stop(); }, false},
    };
    for (const auto& c : cases) {
        // Every case gets a new timer and switch, so a stop in one case cannot reach the next.
        form::Timer timer("Timer1");
        PollSwitch polling(timer);
        timer.setEnabled(c.onBefore);
        {
            // The inner block ends the pause before the final check. The earlier state is not
            // restored: a timer that was off before also comes out switched on.
            PollPause pause(polling);
            EXPECT_FALSE(timer.Enabled()) << c.what;
            c.inside(polling);
        }
        EXPECT_EQ(timer.Enabled(), c.onAfter) << c.what;
    }
}

TEST(PollPause, EndsOnceAndOnEveryWayOut)
{
    form::Timer timer("Timer1");
    PollSwitch polling(timer);
    timer.setEnabled(true);
    {
        PollPause pause(polling);
        pause.end();
        EXPECT_TRUE(timer.Enabled());
        // Switched off after the pause ended: the end of the scope does not switch it on again.
        timer.setEnabled(false);
    }
    EXPECT_FALSE(timer.Enabled());

    timer.setEnabled(true);
    // Unwinding destroys the pause, which must switch polling on even when the handler throws.
    EXPECT_THROW(
        {
            PollPause pause(polling);
            throw 1;
        },
        int);
    EXPECT_TRUE(timer.Enabled());
}

TEST(PollSwitch, ResumeKeepsAStoppedDisplayStopped)
{
    form::Timer timer("Timer1");
    PollSwitch polling(timer);
    polling.resume();
    EXPECT_TRUE(timer.Enabled());
    // The stop is remembered: resume has no effect afterwards, and only start clears it.
    polling.stop();
    polling.resume();
    EXPECT_FALSE(timer.Enabled());
    EXPECT_TRUE(polling.stopped());
    polling.start();
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(polling.stopped());
}

}  // namespace
}  // namespace quv
