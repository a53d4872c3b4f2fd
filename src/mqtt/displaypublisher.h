#pragma once
// Publishing a display's state as an observer of its polls: after every start, every tick and
// every change of liveness it hands the state its tiles show (their display states with the
// hidden inputs, their labels) to a StatePublisher, which decides what is sent. A state that
// cannot be put together is not published; the display goes on.
//
// A tick that finds everything the state is made of as it was (the same model and read, the
// same outcome and liveness, the same tiles) would hand over the state handed over last: it
// hands nothing over, unless the publisher would send that state again by now.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/polloutcome.h"
#include "history/pollobserver.h"

namespace quv {
class QuvCircuit;
}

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
    void polled(const shell::QuvDiagDisplay& display) override;
    void liveChanged(const shell::QuvDiagDisplay& display, const shell::LiveState&) override { publish(display); }

private:
    // What the state handed over last was made of.
    struct Basis {
        const QuvCircuit* circuit = nullptr;
        std::vector<int32_t> image;
        PollOutcomeClass outcome = PollOutcomeClass::NotStarted;
        std::string outcomeReason;
        bool live = false;
        std::string notLiveReason;
        struct Tile {
            int16_t state = 0;
            std::string label1, label2;
        };
        std::vector<Tile> tiles;  // of nodes 1 to the node count
    };
    static Basis basisOf(const shell::QuvDiagDisplay& display);
    // Whether the display's state is still made of what the state handed over last was made of
    // (basisOf would give handed_), compared in place.
    bool stillHanded(const shell::QuvDiagDisplay& display) const;

    std::unique_ptr<StatePublisher> publisher_;
    Basis handed_;
    bool handedAny_ = false;
};

}  // namespace quv::mqtt
