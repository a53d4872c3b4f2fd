#include "mqtt/displaypublisher.h"

#include <array>
#include <string>

#include "control/displayform.h"
#include "history/tilestate.h"
#include "mqtt/circuitstateof.h"
#include "mqtt/statepublisher.h"
#include "shell/quvdiagdisplay.h"

namespace quv::mqtt {

DisplayPublisher::DisplayPublisher(std::unique_ptr<StatePublisher> publisher) : publisher_(std::move(publisher)) {}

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
        publisher_->publish(circuitStateOf(*c, display.pollOutcome(), display.liveState(), shown, labels));
    } catch (...) {
        // A state that cannot be put together is not published; the display goes on.
    }
}

}  // namespace quv::mqtt
