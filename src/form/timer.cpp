/*
 * Tells the attached loop about whatever affects its ticks: attachment, interval, enabled state
 * and destruction. The loop in turn calls deliverTick, which emits tick.
 */
#include "form/timer.h"

#include "form/uiloop.h"
#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

Timer::Timer(std::string name, Element* parent) : Element(std::move(name), parent) {}

Timer::~Timer()
{
    if (loop_) loop_->timerRemoved(*this);
}

void Timer::setInterval(int32_t ms)
{
    if (assignInRange(interval_, ms, int32_t{0}, int32_t{65535}, prop::Interval) && loop_) loop_->timerChanged(*this);
}

void Timer::setLoop(UiLoop* loop)
{
    if (loop == loop_) return;
    // The old loop is told while loop_ still points to it, the new one once loop_ is set.
    if (loop_) loop_->timerRemoved(*this);
    loop_ = loop;
    if (loop_) loop_->timerChanged(*this);
}

void Timer::onEnabledChanged()
{
    if (loop_) loop_->timerChanged(*this);
}

bool Timer::deliverTick()
{
    // Checked at delivery, because the timer may have been disabled since the interval began.
    if (!canTick()) return false;
    tick.emit();
    return true;
}

void Timer::writeProperties(JsonWriter& w) const
{
    w.key(prop::Kind).value(kind());
    w.key(prop::Enabled).value(Enabled());
    w.key(prop::Interval).value(interval_);
}

}  // namespace quv::form
