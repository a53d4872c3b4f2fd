// The model's timers on QTimer: started while enabled with their interval, stopped when
// disabled or gone; a tick that lets events run is not entered again; a failing tick is dropped.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "form/timer.h"
#include "qt/qt_warnings.h"
#include "qt/qtuiloop.h"
#include "support/failure.h"

namespace quv::test {
namespace {

// Checks how QtUiLoop backs a form::Timer with a QTimer, without waiting for real time. A test
// ties the timer to a loop with setLoop, and ticks come from making the QTimer that qtimer returns
// emit timeout. The direct connection runs the handlers before the call returns, so counters can
// be checked on the next line.
void timeout(QTimer* t) { QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection); }

TEST(QtUiLoopTest, TimersRunWhileEnabled)
{
    qt::QtUiLoop loop;
    form::Timer t("Timer1");
    t.setInterval(200);
    t.setEnabled(false);
    t.setLoop(&loop);
    QTimer* q = loop.qtimer(t);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->isActive());
    t.setEnabled(true);
    EXPECT_TRUE(q->isActive());
    EXPECT_EQ(q->interval(), 200);
    // Interval 0 stops the timer though it stays enabled; a bare QTimer would fire on every pass
    // of the event loop. The next interval above 0 starts it again without setEnabled.
    t.setInterval(0);
    EXPECT_FALSE(q->isActive());
    t.setInterval(50);
    EXPECT_TRUE(q->isActive());
    EXPECT_EQ(q->interval(), 50);
    t.setLoop(nullptr);
    EXPECT_EQ(loop.qtimer(t), nullptr);
}

TEST(QtUiLoopTest, TicksReachTheHandlersOnlyWhileEnabled)
{
    qt::QtUiLoop loop;
    form::Timer t("Timer1");
    t.setInterval(200);
    t.setLoop(&loop);
    int ticks = 0;
    t.tick.connect([&] { ++ticks; });
    timeout(loop.qtimer(t));
    EXPECT_EQ(ticks, 1);
    t.setEnabled(false);
    // Emitting by hand reaches the loop even from a stopped QTimer, so the tick has to be held
    // back by the enabled state.
    timeout(loop.qtimer(t));
    EXPECT_EQ(ticks, 1);
}

TEST(QtUiLoopTest, ATickThatLetsEventsRunIsNotEnteredAgain)
{
    qt::QtUiLoop loop;
    form::Timer t("Timer1");
    t.setInterval(200);
    t.setLoop(&loop);
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    t.tick.connect([&] {
        ++ticks;
        // Were the queued timeout let in during doEvents, depth would reach 2 here and ticks would
        // end at 2.
        deepest = std::max(deepest, ++depth);
        if (ticks == 1) {
            // The next tick is already waiting while this one lets events run.
            QMetaObject::invokeMethod(loop.qtimer(t), "timeout", Qt::QueuedConnection);
            EXPECT_TRUE(loop.isTicking(t));
            loop.doEvents();
        }
        --depth;
    });
    timeout(loop.qtimer(t));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(loop.isTicking(t));
}

TEST(QtUiLoopTest, AFailingTickIsDroppedAndTheLoopGoesOn)
{
    qt::QtUiLoop loop;
    form::Timer t("Timer1");
    t.setInterval(200);
    t.setLoop(&loop);
    int ticks = 0;
    t.tick.connect([&] {
        ++ticks;
        throw Failure(5, "bad tick");
    });
    QtWarnings warnings;
    timeout(loop.qtimer(t));
    timeout(loop.qtimer(t));
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(warnings.lines(), QStringList(2, "QuvDiag: a tick of Timer1 failed: bad tick"));
}

TEST(QtUiLoopTest, TimersAndLoopMayGoInEitherOrder)
{
    // The loop goes first: the timer forgets it.
    auto loop = std::make_unique<qt::QtUiLoop>();
    auto t = std::make_unique<form::Timer>("Timer1");
    t->setInterval(200);
    t->setLoop(loop.get());
    loop.reset();
    EXPECT_EQ(t->loop(), nullptr);
    // The timer goes first: the loop lets its QTimer go.
    qt::QtUiLoop other;
    t->setLoop(&other);
    const QPointer<QTimer> q = other.qtimer(*t);
    ASSERT_FALSE(q.isNull());
    t.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(q.isNull());
}

}  // namespace
}  // namespace quv::test
