#pragma once
// The time behind an interface, so that tests decide how time passes. Decisions about elapsed
// time use the steady clock (a wall-clock jump neither raises nor hides an alarm); the wall time
// is only for showing when something happened.
#include <chrono>

namespace quv::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point steadyNow() const = 0;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
};

// The system's clocks.
Clock& realClock();

}  // namespace quv::platform
