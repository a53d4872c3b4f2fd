#pragma once
// A timer widget: Enabled and Interval (milliseconds). Its ticks come from the UiLoop it is
// attached to; a tick reaches the handlers only while the timer is enabled with an interval
// above 0.
#include <cstdint>
#include <string>

#include "form/element.h"

namespace quv::form {

class UiLoop;

class Timer : public Element {
public:
    explicit Timer(std::string name, Element* parent = nullptr);
    Timer(const Timer&) = delete;
    ~Timer() override;

    std::string_view kind() const override { return "Timer"; }

    // 0 to 65535; 0 means the timer never ticks. Outside: failure 380.
    int32_t Interval() const noexcept { return interval_; }
    void setInterval(int32_t ms);

    UiLoop* loop() const noexcept { return loop_; }
    void setLoop(UiLoop* loop);

    // Called by the loop when the interval has elapsed; fires tick when the timer is enabled
    // now. Returns whether it fired.
    bool deliverTick();
    bool canTick() const noexcept { return Enabled() && interval_ > 0; }

    Signal<> tick;

    void writeProperties(JsonWriter& w) const override;

private:
    friend class ManualUiLoop;
    void onEnabledChanged() override;
    void loopGone() noexcept { loop_ = nullptr; }

    int32_t interval_ = 0;
    UiLoop* loop_ = nullptr;
};

}  // namespace quv::form
