// What the poll path pays to hand a read of 32 nodes to the MQTT publisher (a changed read and
// an unchanged one) and to fill the state of a read of the example cell, what building the
// payload costs on the publisher's thread, and reading it back on a watcher's. The
// publisher points at a loopback port where nobody listens, so nothing leaves the machine.
#include <benchmark/benchmark.h>

#include "full_state.h"
#include "mqtt/statepayload.h"
#include "mqtt/statepublisher.h"
#include "mqtt/statereader.h"
#include "simulated_cell.h"

namespace {

using namespace quv::mqtt;

MqttSettings nowhere()
{
    MqttSettings s;
    s.host = "127.0.0.1";
    s.port = 9;  // discard: nothing listens there on a test machine
    s.cell = "bench";
    s.clientId = "quvdiag-bench";
    return s;
}

void BM_PublishChangedRead(benchmark::State& state)
{
    StatePublisher publisher(nowhere());
    CircuitState s = quv::bench::fullCircuitState();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        s.nodes[0].inputs[0] = flip;
        publisher.publish(s);
    }
}
BENCHMARK(BM_PublishChangedRead);

void BM_PublishUnchangedRead(benchmark::State& state)
{
    StatePublisher publisher(nowhere());
    const CircuitState s = quv::bench::fullCircuitState();
    publisher.publish(s);
    for (auto _ : state) publisher.publish(s);
}
BENCHMARK(BM_PublishUnchangedRead);

void BM_StatePayload32Nodes(benchmark::State& state)
{
    const CircuitState s = quv::bench::fullCircuitState();
    for (auto _ : state) benchmark::DoNotOptimize(statePayload("bench", s));
}
BENCHMARK(BM_StatePayload32Nodes);

// The watcher's side of one message: the payload of 32 nodes read back (under the watcher's
// lock, so a look at the cells may wait for one such read).
void BM_ReadStatePayload32Nodes(benchmark::State& state)
{
    const std::string payload = statePayload("bench", quv::bench::fullCircuitState());
    std::string why;
    for (auto _ : state) {
        auto read = readStatePayload(payload, "bench", why);
        if (!read) state.SkipWithError("the payload was refused");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadStatePayload32Nodes);

// The state of a read of the example cell (ten nodes), filled from the model after the read: the
// nodes' states, inputs, error counts and labels, the error list, the liveness.
void BM_FillStateExampleCell(benchmark::State& state)
{
    quv::bench::SimulatedCell cell;
    for (auto _ : state) benchmark::DoNotOptimize(cell.fillLast());
}
BENCHMARK(BM_FillStateExampleCell);

}  // namespace
