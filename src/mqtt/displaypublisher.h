#pragma once
// Publishing a display's state as an observer of its polls: after every start, every tick and
// every change of liveness it hands the state its tiles show (their display states with the
// hidden inputs, their labels, the first-out it follows) to a StatePublisher, which decides
// what is sent, and, where one is given, the same state to a Sparkplug B edge node
// (docs/sparkplug.md). A state that cannot be put together is not published; the display goes on.
//
// Without an edge node, a tick that finds everything the state is made of as it was (the same
// model and read, the same outcome and liveness, the same tiles and first-out) would hand over
// the state handed over last: it hands nothing over, unless the publisher would send that state
// again by now. An edge node is handed every read, as it tells each read's time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/polloutcome.h"
#include "history/pollobserver.h"

namespace quv {
class QuvCircuit;
}

namespace quv::history {
class FirstOutObserver;
}

namespace quv::mqtt {

class StatePublisher;
class SparkplugPublisher;

class DisplayPublisher : public history::PollObserver {
public:
    explicit DisplayPublisher(std::unique_ptr<StatePublisher> publisher);
#ifdef QUVDIAG_WITH_SPARKPLUG
    // edge: the cell also as a Sparkplug B edge node, handed the same state; may be null.
    DisplayPublisher(std::unique_ptr<StatePublisher> publisher, std::unique_ptr<SparkplugPublisher> edge);
#endif
    // The edge node sends its NDEATH, then the publisher says goodbye ("offline"), as they go.
    ~DisplayPublisher() override;

    const StatePublisher& publisher() const noexcept { return *publisher_; }
    StatePublisher& publisher() noexcept { return *publisher_; }
#ifdef QUVDIAG_WITH_SPARKPLUG
    // The edge node, null when the cell is none.
    const SparkplugPublisher* edgeNode() const noexcept { return edge_.get(); }
#endif
    // The first-out the state carries (nullptr: none, firstOut stays empty). It must hear each
    // read before this publisher (subscribed before it to the same feed) and outlive it.
    void followFirstOut(const history::FirstOutObserver* firstOut) noexcept { firstOut_ = firstOut; }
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
        std::vector<int16_t> firstOut;
    };
    Basis basisOf(const shell::QuvDiagDisplay& display) const;
    // Whether the display's state is still made of what the state handed over last was made of
    // (basisOf would give handed_), compared in place.
    bool stillHanded(const shell::QuvDiagDisplay& display) const;
    bool hasEdge() const noexcept;

    std::unique_ptr<StatePublisher> publisher_;
#ifdef QUVDIAG_WITH_SPARKPLUG
    std::unique_ptr<SparkplugPublisher> edge_;  // after publisher_, so that it goes first
#endif
    const history::FirstOutObserver* firstOut_ = nullptr;
    Basis handed_;
    bool handedAny_ = false;
};

}  // namespace quv::mqtt
