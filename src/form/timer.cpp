#include "form/timer.h"

#include "form/formfailures.h"
#include "form/uiloop.h"
#include "support/json.h"

namespace quv::form {

Timer::Timer(std::string name, Element* parent) : Element(std::move(name), parent) {}

Timer::~Timer()
{
    if (loop_) loop_->timerRemoved(*this);
}

void Timer::setInterval(int32_t ms)
{
    if (ms < 0 || ms > 65535) fail(errInvalidProperty);
    if (assign(interval_, ms, "Interval") && loop_) loop_->timerChanged(*this);
}

void Timer::setLoop(UiLoop* loop)
{
    if (loop == loop_) return;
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
    if (!canTick()) return false;
    tick.emit();
    return true;
}

void Timer::writeProperties(JsonWriter& w) const
{
    w.key("Kind").value(kind());
    w.key("Enabled").value(Enabled());
    w.key("Interval").value(interval_);
}

}  // namespace quv::form
