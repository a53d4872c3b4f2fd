#pragma once
// Pausing behind an interface, so that tests never sleep.
#include <chrono>

namespace quv::platform {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

// Sleeps for real.
Sleeper& realSleeper();

}  // namespace quv::platform
