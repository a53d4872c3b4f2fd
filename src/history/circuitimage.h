#pragma once
// What the history compares from one changed read to the next: per node the twelve input
// states and the display state, and the error code of the protocol.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "diagnosis/nodestates.h"

namespace quv {
class QuvCircuit;
}

namespace quv::history {

struct NodeInputs {
    std::array<bool, kInputStateCount> states{};  // index 0 is input 1
    int16_t displayState = 0;
    bool operator==(const NodeInputs&) const = default;
};

struct CircuitImage {
    std::chrono::system_clock::time_point at;
    std::vector<NodeInputs> nodes;  // index 0 is node 1
    uint8_t protocolCode = 0;
};

// The image of the model's current records. displayState gives node i's display state as the
// display shows it (the node element's, with its hidden inputs); without one, every input counts.
CircuitImage imageOf(const QuvCircuit& circuit, std::chrono::system_clock::time_point at,
                     const std::function<int16_t(int16_t node)>& displayState = {});

class ChangeHistory;

// Gives the history the model's input names (its translated state names) and the texts of the
// circuit's events in the current language.
void nameInputs(ChangeHistory& history, const QuvCircuit& circuit);

}  // namespace quv::history
