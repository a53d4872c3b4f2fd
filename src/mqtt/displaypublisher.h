#pragma once
// Publishing a display's state as an observer of its polls: after every start, every tick and
// every change of liveness it hands the state its tiles show (their display states with the
// hidden inputs, their labels) to a StatePublisher, which decides what is sent. A state that
// cannot be put together is not published; the display goes on.
#include <memory>

#include "history/pollobserver.h"

namespace quv::mqtt {

class StatePublisher;

class DisplayPublisher : public history::PollObserver {
public:
    explicit DisplayPublisher(std::unique_ptr<StatePublisher> publisher);
    // The publisher says goodbye ("offline") as it goes.
    ~DisplayPublisher() override;

    const StatePublisher& publisher() const noexcept { return *publisher_; }
    // Hands the display's state over now; before the first start (no model) nothing.
    void publish(const shell::QuvDiagDisplay& display) noexcept;

    void started(const shell::QuvDiagDisplay& display) override { publish(display); }
    void polled(const shell::QuvDiagDisplay& display) override { publish(display); }
    void liveChanged(const shell::QuvDiagDisplay& display, const shell::LiveState&) override { publish(display); }

private:
    std::unique_ptr<StatePublisher> publisher_;
};

}  // namespace quv::mqtt
