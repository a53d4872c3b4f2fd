#pragma once
// The example cell (ten nodes, two robots, its QUVDIAG.INI) in the benchmark installation,
// polled from its simulation file as the display polls, each read filled into the state a
// publisher sends. A change toggles bit 0 of node 1's first input byte, so that every write of
// the other variant is a changed read.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_installation.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "example_config.h"
#include "mqtt/circuitstate.h"
#include "mqtt/circuitstateof.h"
#include "shell/liveness.h"

namespace quv::bench {

class SimulatedCell {
public:
    // Where node 1's first input byte sits in the raw image: after the four header values and
    // the node's number.
    static constexpr std::size_t kChangedImageValue = 5;

    SimulatedCell()
    {
        (void)exampleConfig();  // the example's QUVDIAG.INI in place
        std::ifstream in(QUVDIAG_EXAMPLES_DIR "/sim/c/DOV/util/data.dat", std::ios::binary);
        example_.assign(std::istreambuf_iterator<char>(in), {});
        if (example_.find(kNode1) == std::string::npos) throw std::runtime_error("example simulation file without node 1's line");
        writeVariant(0);
        QuvGlobal().bSimData = true;
        circuit_ = std::make_unique<QuvCircuit>();
        circuit_->SetDataType(true);
        circuit_->ReadConfDat();
        history_.startedAt = std::chrono::steady_clock::now();
        if (circuit_->DiagRead(data_) != DiagClass::kChanged) throw std::runtime_error("first read of the example cell failed");
        circuit_->cNodes = data_;
    }

    // Variant 0 is the example as shipped (node 1's byte 255), variant 1 has that byte 254.
    void writeVariant(int variant)
    {
        std::string text = example_;
        if (variant != 0) text.replace(text.find(kNode1), std::string(kNode1).size(), "\n0,254,");
        std::ofstream(installation().simulationFile(), std::ios::binary | std::ios::trunc) << text;
    }
    static int32_t imageValueOf(int variant) { return variant != 0 ? 254 : 255; }

    // One poll as the display makes it: the read, a changed image taken over as the model's
    // records, the outcome judged for liveness; then the state a publisher is handed.
    mqtt::CircuitState poll()
    {
        readOnly();
        return fillLast();
    }
    // The read alone, without filling a state: what a display without a publisher does.
    int16_t readOnly()
    {
        lastResult_ = circuit_->DiagRead(data_);
        if (lastResult_ == DiagClass::kChanged) circuit_->cNodes = data_;
        return lastResult_;
    }
    // The state of the last read, filled again.
    mqtt::CircuitState fillLast()
    {
        PollOutcome o = circuit_->readOutcome(lastResult_);
        o.at = std::chrono::steady_clock::now();
        o.wallTime = std::chrono::system_clock::now();
        if (wasRead(o.outcome)) history_.lastGoodRead = o.at;
        return mqtt::circuitStateOf(*circuit_, o, shell::judgeLiveness(o, history_, o.at));
    }
    int16_t lastResult() const noexcept { return lastResult_; }
    int nodeCount() const { return circuit_->cNodes.Count(); }

private:
    static constexpr const char* kNode1 = "\n0,255,";

    std::string example_;
    std::unique_ptr<QuvCircuit> circuit_;
    Collection<QuvNode> data_;
    shell::LiveHistory history_;
    int16_t lastResult_ = 0;
};

}  // namespace quv::bench
