#pragma once
// The one rule over the poll timer: ResetQuv stops polling, and only the next InitQuv that
// starts the driver starts it again. Every other place that switches the timer on (the end of
// a tick, SetNext, a view that pauses polling around its event) goes through resume(), which
// keeps a stopped display stopped, so that no tick calls into a driver that was shut down.
#include "form/timer.h"

namespace quv::control {

class PollSwitch {
public:
    // timer must outlive the switch.
    explicit PollSwitch(form::Timer& timer) noexcept : timer_(timer) {}
    PollSwitch(const PollSwitch&) = delete;
    PollSwitch& operator=(const PollSwitch&) = delete;

    // InitQuv with the driver started: lifts a stop and switches the timer on.
    void start();
    // ResetQuv: the timer is off and stays off until the next start().
    void stop();
    bool stopped() const noexcept { return stopped_; }
    // Switches the timer on, unless polling is stopped.
    void resume();

    form::Timer& timer() const noexcept { return timer_; }

private:
    form::Timer& timer_;
    bool stopped_ = false;
};

// Polling paused for a scope, so that no refresh runs while a view is built or the host
// handles its event: the timer goes off, and at end() or on any way out of the scope it is
// switched on, unless polling was stopped. A view opened after a failed tick thus polls again:
// only ResetQuv keeps polling off until the next start.
class PollPause {
public:
    explicit PollPause(PollSwitch& polling);
    ~PollPause();
    PollPause(const PollPause&) = delete;
    PollPause& operator=(const PollPause&) = delete;

    // Ends the pause now; later calls and the destructor do nothing.
    void end();

private:
    PollSwitch& polling_;
    bool ended_ = false;
};

}  // namespace quv::control
