#include "form/manualuiloop.h"

#include <algorithm>

#include "form/timer.h"

namespace quv::form {

ManualUiLoop::~ManualUiLoop()
{
    for (Timer* t : timers_) t->loopGone();
}

bool ManualUiLoop::tick(Timer& t)
{
    if (!timers_.contains(&t) || !t.canTick()) return false;
    dropTicks(t);
    return t.deliverTick();
}

void ManualUiLoop::postTick(Timer& t)
{
    if (!timers_.contains(&t) || !t.canTick() || hasPendingTick(t)) return;
    queue_.push_back({++lastSeq_, &t, {}});
}

void ManualUiLoop::post(std::function<void()> event) { queue_.push_back({++lastSeq_, nullptr, std::move(event)}); }

void ManualUiLoop::runPending()
{
    // Taken from the live queue one at a time, so that an event that disables a timer drops
    // its tick even when the tick was already pending at entry.
    const uint64_t last = lastSeq_;
    while (!queue_.empty() && queue_.front().seq <= last) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        if (p.timer) p.timer->deliverTick();
        else p.event();
    }
}

bool ManualUiLoop::hasPendingTick(const Timer& t) const
{
    return std::any_of(queue_.begin(), queue_.end(), [&](const Pending& p) { return p.timer == &t; });
}

void ManualUiLoop::timerChanged(Timer& t)
{
    timers_.insert(&t);
    if (!t.canTick()) dropTicks(t);
}

void ManualUiLoop::timerRemoved(Timer& t) noexcept
{
    timers_.erase(&t);
    dropTicks(t);
}

void ManualUiLoop::doEvents()
{
    ++doEventsCalls_;
    runPending();
}

void ManualUiLoop::dropTicks(const Timer& t) noexcept
{
    std::erase_if(queue_, [&](const Pending& p) { return p.timer == &t; });
}

}  // namespace quv::form
