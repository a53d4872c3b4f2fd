#pragma once
// The UiLoop of tests: nothing happens by itself. A test delivers a tick at once (tick), or
// queues ticks and other events (postTick, post) as if they arrived while the code was busy;
// they run when the code lets pending events run (doEvents) or the test calls runPending.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>

#include "form/uiloop.h"

namespace quv::form {

class ManualUiLoop : public UiLoop {
public:
    ManualUiLoop() = default;
    ManualUiLoop(const ManualUiLoop&) = delete;
    ManualUiLoop& operator=(const ManualUiLoop&) = delete;
    ~ManualUiLoop() override;

    // Delivers one tick of t now; false (and nothing happens) when t is not attached to this
    // loop or cannot tick (disabled, interval 0).
    bool tick(Timer& t);
    // Queues a tick of t, as the system queues an elapsed interval: at most one per timer, and
    // none for a timer that cannot tick. Disabling the timer drops it.
    void postTick(Timer& t);
    // Queues another pending event (a host call, a key press) to run at the next doEvents.
    void post(std::function<void()> event);

    // Runs the events pending at the time of the call, in the order they were queued; events
    // queued meanwhile wait for the next call. A queued tick runs only if its timer can tick then.
    void runPending();
    bool hasPendingTick(const Timer& t) const;
    std::size_t pendingCount() const noexcept { return queue_.size(); }
    // How often the code let pending events run.
    int doEventsCalls() const noexcept { return doEventsCalls_; }

    void timerChanged(Timer& t) override;
    void timerRemoved(Timer& t) noexcept override;
    void doEvents() override;

private:
    struct Pending {
        uint64_t seq;
        Timer* timer;  // a tick, or nullptr for an event
        std::function<void()> event;
    };
    void dropTicks(const Timer& t) noexcept;

    std::set<Timer*> timers_;
    std::deque<Pending> queue_;
    uint64_t lastSeq_ = 0;
    int doEventsCalls_ = 0;
};

}  // namespace quv::form
