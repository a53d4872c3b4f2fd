#include "mqtt/displaypublisher.h"

#include <array>
#include <string>

#include "control/displayform.h"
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

DisplayPublisher::~DisplayPublisher() = default;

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
    } catch (...) {
        // A state that cannot be put together is not published; the display goes on.
    }
}

}  // namespace quv::mqtt
