#pragma once
// The model's user-interface loop on Qt's event loop: each timer of the model runs on a QTimer
// (its Interval, started while it is enabled), and "let pending events run" is
// QCoreApplication::processEvents. A tick whose handler lets events run is not entered again
// by its own timer meanwhile. Failures of a tick are logged and dropped: nothing throws through
// Qt's event loop.
#include <QObject>
#include <map>
#include <set>

#include "form/uiloop.h"

class QTimer;

namespace quv::qt {

class QtUiLoop : public QObject, public form::UiLoop {
    Q_OBJECT
public:
    explicit QtUiLoop(QObject* parent = nullptr);
    ~QtUiLoop() override;

    void timerChanged(form::Timer& t) override;
    void timerRemoved(form::Timer& t) noexcept override;
    void doEvents() override;

    // The QTimer that runs t, nullptr when t is not on this loop (for tests and tools).
    QTimer* qtimer(const form::Timer& t) const;
    // Whether a tick of t is being delivered now.
    bool isTicking(const form::Timer& t) const { return ticking_.contains(&t); }

private:
    void fire(form::Timer* t);

    std::map<const form::Timer*, QTimer*> timers_;
    std::set<const form::Timer*> ticking_;
};

}  // namespace quv::qt
