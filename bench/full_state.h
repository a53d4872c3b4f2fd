#pragma once
// A published state of a full circuit: 32 nodes, each with one input not ready, two errors in
// the list. What a cell of the largest size hands its publisher.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "mqtt/circuitstate.h"

namespace quv::bench {

inline mqtt::CircuitState fullCircuitState()
{
    mqtt::CircuitState s;
    s.readAt = std::chrono::system_clock::now();
    s.outcome = PollOutcomeClass::ReadChanged;
    s.outcomeReason = "read, changed";
    s.live = true;
    for (int16_t nr = 1; nr <= 32; ++nr) {
        mqtt::NodeState n;
        n.number = nr;
        n.typeName = "DOOR1";
        n.inputs[static_cast<std::size_t>(nr % 12)] = true;
        s.nodes.push_back(n);
    }
    s.errorProtocol = {0, 0, 0, 0, 0, 0, 0};
    s.errors = {"Communication error 3", "Global error 12"};
    return s;
}

}  // namespace quv::bench
