/*
 * Gathers what a display shows into one CircuitState and hands it to the publisher and, where
 * there is one, to the edge node. After each hand-over it keeps a Basis, a copy of the inputs that
 * state was made of. A later poll compares the display with that Basis and returns early when
 * nothing differs, whereas starts and changes of liveness go straight to publish. An input added
 * to the state must therefore also be added to Basis, basisOf and stillHanded, or its changes
 * would go unnoticed by polls.
 */
#include "mqtt/displaypublisher.h"

#include <array>
#include <string>

#include "control/displayform.h"
#include "diagnosis/quvcircuit.h"
#include "history/firstoutobserver.h"
#include "history/tilestate.h"
#include "mqtt/circuitstateof.h"
#include "mqtt/statepublisher.h"
#include "shell/quvdiagdisplay.h"
#ifdef QUVDIAG_WITH_SPARKPLUG
#include "mqtt/sparkplugpublisher.h"
#endif

namespace quv::mqtt {

DisplayPublisher::DisplayPublisher(std::unique_ptr<StatePublisher> publisher) : publisher_(std::move(publisher)) {}

#ifdef QUVDIAG_WITH_SPARKPLUG
DisplayPublisher::DisplayPublisher(std::unique_ptr<StatePublisher> publisher, std::unique_ptr<SparkplugPublisher> edge)
    : publisher_(std::move(publisher)), edge_(std::move(edge))
{
}
#endif

// Defined here, where the publisher types are complete, as unique_ptr needs that to delete them.
DisplayPublisher::~DisplayPublisher() = default;

bool DisplayPublisher::hasEdge() const noexcept
{
#ifdef QUVDIAG_WITH_SPARKPLUG
    return edge_ != nullptr;
#else
    return false;
#endif
}

DisplayPublisher::Basis DisplayPublisher::basisOf(const shell::QuvDiagDisplay& display) const
{
    Basis b;
    const QuvCircuit* c = display.circuit();
    b.circuit = c;
    b.image = c->lastChangedImage();
    const PollOutcome& o = display.pollOutcome();
    b.outcome = o.outcome;
    b.outcomeReason = o.reason;
    const shell::LiveState live = display.liveState();
    b.live = live.live;
    // Kept only while not live; stillHanded skips the reason in the same case.
    if (!live.live) b.notLiveReason = shell::notLiveReasonText(live);
    const auto& tiles = display.form().QuvDiagNode;
    for (int16_t n = 1; n <= c->cNodes.Count(); ++n) {
        Basis::Tile t;
        t.state = history::tileState(display, n);
        if (tiles.Exists(n)) {
            t.label1 = tiles(n).SLABEL1();
            t.label2 = tiles(n).SLABEL2();
        }
        // Pushed for a node without a tile too, with empty labels, so that tiles[n - 1] is node n.
        b.tiles.push_back(std::move(t));
    }
    if (firstOut_) b.firstOut = firstOut_->nodes();
    return b;
}

bool DisplayPublisher::stillHanded(const shell::QuvDiagDisplay& display) const
{
    const QuvCircuit* c = display.circuit();
    const Basis& b = handed_;
    // The count must match before the loop below indexes b.tiles by node number.
    if (c != b.circuit || c->cNodes.Count() != static_cast<int32_t>(b.tiles.size())) return false;
    const PollOutcome& o = display.pollOutcome();
    if (o.outcome != b.outcome || o.reason != b.outcomeReason) return false;
    const shell::LiveState live = display.liveState();
    if (live.live != b.live || (!live.live && shell::notLiveReasonText(live) != b.notLiveReason)) return false;
    // With no observer followed the state carries an empty firstOut, so only an empty one counts
    // as unchanged.
    if (firstOut_ ? firstOut_->nodes() != b.firstOut : !b.firstOut.empty()) return false;
    const auto& tiles = display.form().QuvDiagNode;
    for (int16_t n = 1; n <= c->cNodes.Count(); ++n) {
        const Basis::Tile& t = b.tiles[static_cast<std::size_t>(n - 1)];
        if (history::tileState(display, n) != t.state) return false;
        // A missing tile equals one with two empty labels, as both give the same state.
        if (tiles.Exists(n) ? (tiles(n).SLABEL1() != t.label1 || tiles(n).SLABEL2() != t.label2) : !(t.label1.empty() && t.label2.empty()))
            return false;
    }
    return c->lastChangedImage() == b.image;
}

void DisplayPublisher::polled(const shell::QuvDiagDisplay& display)
{
    if (!display.circuit()) return;
    try {
        // handedAny_ guards handed_, which describes a state only after a hand-over that
        // completed.
        if (!hasEdge() && handedAny_ && !publisher_->wouldRepeat() && stillHanded(display)) return;
    } catch (...) {
        // What cannot be compared is handed over.
    }
    publish(display);
}

void DisplayPublisher::publish(const shell::QuvDiagDisplay& display) noexcept
{
    const QuvCircuit* c = display.circuit();
    if (!c) return;
    try {
        const auto& tiles = display.form().QuvDiagNode;
        const auto shown = [&display](int16_t n) { return history::tileState(display, n); };
        const auto labels = [&tiles](int16_t n) {
            return tiles.Exists(n) ? std::array<std::string, 2>{tiles(n).SLABEL1(), tiles(n).SLABEL2()} : std::array<std::string, 2>{};
        };
        CircuitState state = circuitStateOf(*c, display.pollOutcome(), display.liveState(), shown, labels);
        if (firstOut_) state.firstOut = firstOut_->nodes();
        publisher_->publish(state);
#ifdef QUVDIAG_WITH_SPARKPLUG
        if (edge_) edge_->publish(state);
#endif
        // Recorded only after the hand-over: if anything above or basisOf itself throws,
        // handedAny_ turns false and the next poll publishes again.
        handed_ = basisOf(display);
        handedAny_ = true;
    } catch (...) {
        // A state that cannot be put together is not published; the display goes on.
        handedAny_ = false;
    }
}

}  // namespace quv::mqtt
