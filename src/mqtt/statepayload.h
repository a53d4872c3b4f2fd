#pragma once
// The JSON payload of quvdiag/CELL/state (docs/mqtt.md, docs/mqtt-state.schema.json).
#include <string>

#include "mqtt/circuitstate.h"

namespace quv::mqtt {

// The payload's version; a reader that meets a higher number must not guess.
inline constexpr int kStateSchema = 1;

std::string statePayload(const std::string& cell, const CircuitState& state);

// The topics of a cell.
std::string stateTopic(const std::string& cell);
std::string statusTopic(const std::string& cell);

}  // namespace quv::mqtt
