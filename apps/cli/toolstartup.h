#pragma once
// The model's start-up for the tools that poll a circuit (poll, record): the control's own
// sequence, with the tool's view of failures. A model that cannot be built ends the command
// (false, the reason on standard error), and so does a driver behind a helper process that
// cannot run; a simulation file without a node count does not.
#include <memory>

#include "circuit_json.h"
#include "diagnosis/quvcircuit.h"

namespace quv::cli {

struct ToolStart {
    std::unique_ptr<QuvCircuit> circuit;
    Collection<QuvNode> firstRead;
    int16_t firstResult = 0;
};

bool startToolModel(const char* command, bool sim, EventRecorder& recorder, ToolStart& start);

}  // namespace quv::cli
