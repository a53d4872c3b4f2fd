// The display state of 32 nodes, as the refresh evaluates them after a changed read.
#include <benchmark/benchmark.h>

#include <memory>

#include <array>

#include "bench_installation.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "support/basic.h"

namespace quv::bench {
namespace {

// A model built in simulation (no driver started), with node 1 marked and the operating-mode
// selector on node type 10, for the evaluation alone.
std::unique_ptr<QuvCircuit> evaluationCircuit()
{
    (void)installation();
    QuvGlobal().bSimData = true;
    auto circuit = std::make_unique<QuvCircuit>();
    QuvGlobal().bSimData = false;
    circuit->iOpModeHDW = 10;
    circuit->iMarkedNode = 1;
    return circuit;
}

void BM_IsNodeState32(benchmark::State& state)
{
    const auto owned = evaluationCircuit();
    QuvCircuit& circuit = *owned;
    // A mix of ready, not-ready and faulty nodes, so that every branch is taken somewhere.
    for (int i = 0; i < 32; ++i) {
        const auto b = static_cast<uint8_t>(0xFF ^ (1u << (i % 8)));
        circuit.cNodes.Add(QuvNode{DiagData{static_cast<uint8_t>(i + 1), b, 0xFF, 0xFF, static_cast<uint8_t>(i % 3 ? 0xFF : b),
                                            static_cast<uint8_t>(i % 11)},
                                   {}});
    }
    std::array<int16_t, 12> flags;
    flags.fill(vbTrue);
    for (auto _ : state) {
        int sum = 0;
        for (int16_t nr = 1; nr <= 32; ++nr) sum += circuit.IsNodeState(nr, flags);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_IsNodeState32);

// The evaluation of a circuit of one node, whose node 1 asks for a partner that is not there.
// Raw work beside it: the evaluation of node 3 of the 32-node circuit, which has no partner.
void oneNode(benchmark::State& state, int16_t nodes, int16_t nr)
{
    const auto owned = evaluationCircuit();
    QuvCircuit& circuit = *owned;
    for (int16_t i = 0; i < nodes; ++i)
        circuit.cNodes.Add(QuvNode{DiagData{static_cast<uint8_t>(i + 1), 0xFF, 0xFF, 0xFF, 0xFF, 0}, {}});
    std::array<int16_t, 12> flags;
    flags.fill(vbTrue);
    for (auto _ : state) benchmark::DoNotOptimize(circuit.IsNodeState(nr, flags));
}

void BM_IsNodeStateOneNodeCircuit(benchmark::State& state) { oneNode(state, 1, 1); }
BENCHMARK(BM_IsNodeStateOneNodeCircuit);

void BM_IsNodeStateWithoutPartner(benchmark::State& state) { oneNode(state, 32, 3); }
BENCHMARK(BM_IsNodeStateWithoutPartner);

}  // namespace
}  // namespace quv::bench
