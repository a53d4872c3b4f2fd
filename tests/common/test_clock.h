#pragma once
// A clock whose time moves only when the test moves it (platform::Clock), for what is judged by
// elapsed time: the liveness window, the stamps of poll outcomes.
#include <chrono>

#include "platform/clock.h"

namespace quv::test {

class TestClock : public platform::Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override { return std::chrono::steady_clock::time_point{} + now; }
    std::chrono::system_clock::time_point wallNow() const override { return std::chrono::system_clock::time_point{} + std::chrono::hours(1) + now; }
    std::chrono::milliseconds now{1000};
};

}  // namespace quv::test
