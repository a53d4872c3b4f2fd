#pragma once
// The model's start-up, one sequence for the control's InitQuv and the command-line tools:
// the simulation flag, the model built (its listener set only once it is complete), in
// simulation the node count of the simulation file, the first read, and after a successful
// start the data type and the first read taken over as the records. Every step runs through
// the caller's runner, so the control guards and logs each step on its own and goes on, while
// a tool decides per step what a failure means.
#include <functional>
#include <memory>
#include <optional>

#include "diagnosis/diagdata.h"
#include "support/collection.h"

namespace quv {

class QuvCircuit;
class QuvCircuitListener;
struct CircuitServices;

class CircuitStartup {
public:
    enum class Step { Build, CountSimulationNodes, FirstRead, CheckStarted, SetDataType, AdoptFirstRead };
    // Runs one step and tells whether it succeeded; a failure it lets through ends the start.
    using Runner = std::function<bool(Step, const std::function<void()>&)>;

    // Turns logging on when the log file exists (an absent file leaves the switch as it is);
    // true when it did. Done once per start, before the model is built.
    static bool switchLoggingOn();

    // model is the slot the model lives in; every step looks it up anew, and a step that finds
    // it empty fails with errObjectNotSet.
    CircuitStartup(std::unique_ptr<QuvCircuit>& model, const CircuitServices& services, bool simData, Runner run);

    // Sets QuvGlobal().bSimData, builds the model into the slot, counts the simulation file's
    // nodes in simulation (iInitOk 0 then) and reads once into firstRead(). listener hears the
    // model from then on; constructionListener only what construction reports. Answers whether
    // the start succeeded (iInitOk 0), or nullopt when that could not be told.
    std::optional<bool> begin(QuvCircuitListener* listener, QuvCircuitListener* constructionListener = nullptr);
    // After a successful start: sets the data type, then takes the first read over as the
    // records when it found nodes. True when it did.
    bool finish();

    int16_t firstResult() const noexcept { return firstResult_; }
    const Collection<QuvNode>& firstRead() const noexcept { return first_; }

private:
    QuvCircuit& circuit() const;

    std::unique_ptr<QuvCircuit>& model_;
    const CircuitServices& services_;
    bool simData_;
    Runner run_;
    Collection<QuvNode> first_;
    int16_t firstResult_ = 0;
};

}  // namespace quv
