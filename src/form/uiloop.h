#pragma once
// What the model needs from the user-interface loop: timers whose ticks it delivers, and a way to
// let pending events run (a layout does so between nodes). The Qt loop drives QTimer and
// processEvents; tests drive ManualUiLoop.
namespace quv::form {

class Timer;

class UiLoop {
public:
    virtual ~UiLoop() = default;

    // The timer joined this loop, or its Enabled or Interval changed. A disabled timer has no
    // pending tick afterwards.
    virtual void timerChanged(Timer& t) = 0;
    // The timer leaves this loop (it is destroyed or moves to another loop).
    virtual void timerRemoved(Timer& t) noexcept = 0;
    // Lets the events that are pending now run, ticks included, then returns.
    virtual void doEvents() = 0;
};

}  // namespace quv::form
