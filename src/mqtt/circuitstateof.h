#pragma once
// The state of a read as it is published, filled from the circuit model after the read.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "diagnosis/polloutcome.h"
#include "mqtt/circuitstate.h"
#include "shell/liveness.h"

namespace quv {
class QuvCircuit;
}  // namespace quv

namespace quv::mqtt {

// The state after the read of outcome, judged live as live says. displayState gives a node's
// display state as its element shows it (its hide list applied); without it every input counts.
// labels gives a node's two label texts as its element shows them; without them they come from
// the configuration the model read (the node type's LABEL1 and LABEL2), translated as the
// layout translates them.
CircuitState circuitStateOf(const QuvCircuit& circuit, const PollOutcome& outcome, const shell::LiveState& live,
                            const std::function<int16_t(int16_t node)>& displayState = {},
                            const std::function<std::array<std::string, 2>(int16_t node)>& labels = {});

}  // namespace quv::mqtt
