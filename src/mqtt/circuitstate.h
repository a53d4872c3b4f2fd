#pragma once
// One read of a cell's safety circuit as it is published: plain values, filled by the caller
// (the display's host or a tool), so that publishing needs neither the shell nor the graph.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/polloutcome.h"

namespace quv::mqtt {

struct NodeState {
    int16_t number = 0;         // 1 to the node count
    std::string typeName;       // "TPX", "PWR", ... as the layout names the type
    int16_t displayState = 0;   // 0 ready, 1 not ready, 2 error
    std::array<bool, 12> inputs{};  // the twelve input states in order (true = not ready; 10, 12: active)
    int16_t errorCount = 0;
    std::array<std::string, 2> labels;  // the tile's two label texts as shown

    bool operator==(const NodeState&) const = default;
};

struct CircuitState {
    std::chrono::system_clock::time_point readAt{};  // when the read was made
    PollOutcomeClass outcome = PollOutcomeClass::NotStarted;
    std::string outcomeReason;
    bool live = false;
    std::string notLiveReason;  // empty while live
    std::vector<NodeState> nodes;
    std::vector<uint8_t> errorProtocol;  // the protocol bytes as the model keeps them
    std::vector<std::string> errors;     // the error list texts
    // The raw values of the last read that counted as changed, as the driver or the simulation
    // file delivered them: 4 header values, 6 per node, 6 of the error protocol.
    std::vector<int32_t> image;
    // The first-out nodes (history/firstout.h): node numbers as the tiles show them, ascending;
    // empty when none.
    std::vector<int16_t> firstOut;

    bool operator==(const CircuitState&) const = default;
};

// Whether two reads show the same: everything but the time of the read, and a changed read is
// the same as an unchanged one (both read the source; what changed is in the nodes).
bool sameReading(const CircuitState& a, const CircuitState& b);

}  // namespace quv::mqtt
