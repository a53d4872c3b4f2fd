// The display state of 32 nodes, as the refresh evaluates them after a changed read.
#include <benchmark/benchmark.h>

#include <array>

#include "bench_installation.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "support/basic.h"

namespace quv::bench {
namespace {

void BM_IsNodeState32(benchmark::State& state)
{
    (void)installation();
    QuvGlobal().bSimData = true;
    QuvCircuit circuit;
    QuvGlobal().bSimData = false;
    circuit.iOpModeHDW = 10;
    circuit.iMarkedNode = 1;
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

}  // namespace
}  // namespace quv::bench
