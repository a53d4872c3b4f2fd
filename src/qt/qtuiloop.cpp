#include "qt/qtuiloop.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtDebug>
#include <exception>

#include "form/timer.h"
#include "support/failure.h"

namespace quv::qt {

QtUiLoop::QtUiLoop(QObject* parent) : QObject(parent) {}

QtUiLoop::~QtUiLoop()
{
    // Timers still attached must not call a loop that is gone.
    auto timers = std::move(timers_);
    timers_.clear();
    for (auto& [timer, qt] : timers) {
        qt->stop();
        const_cast<form::Timer*>(timer)->setLoop(nullptr);
    }
}

void QtUiLoop::timerChanged(form::Timer& t)
{
    QTimer*& qt = timers_[&t];
    if (!qt) {
        qt = new QTimer(this);
        qt->setTimerType(Qt::CoarseTimer);
        connect(qt, &QTimer::timeout, this, [this, timer = &t] { fire(timer); });
    }
    if (t.canTick()) {
        // Enabling starts the interval afresh, as it does for the control's timer.
        qt->start(t.Interval());
    } else {
        qt->stop();
    }
}

void QtUiLoop::timerRemoved(form::Timer& t) noexcept
{
    const auto it = timers_.find(&t);
    if (it == timers_.end()) return;
    QTimer* qt = it->second;
    timers_.erase(it);
    qt->stop();
    qt->disconnect(this);
    // It may be the timer whose timeout is running now.
    qt->deleteLater();
}

QTimer* QtUiLoop::qtimer(const form::Timer& t) const
{
    const auto it = timers_.find(&t);
    return it == timers_.end() ? nullptr : it->second;
}

void QtUiLoop::doEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtUiLoop::fire(form::Timer* t)
{
    // A tick that lets events run must not meet its own timer's next tick inside itself.
    if (ticking_.contains(t)) return;
    ticking_.insert(t);
    try {
        t->deliverTick();
    } catch (const Failure& f) {
        qWarning().noquote() << "QuvDiag: a tick of" << QString::fromStdString(t->name()) << "failed:" << QString::fromStdString(f.description());
    } catch (const std::exception& e) {
        qWarning().noquote() << "QuvDiag: a tick of" << QString::fromStdString(t->name()) << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "QuvDiag: a tick of" << QString::fromStdString(t->name()) << "failed";
    }
    ticking_.erase(t);
}

}  // namespace quv::qt
