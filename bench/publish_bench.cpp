// What the poll path pays to hand a read of 32 nodes to the MQTT publisher (a changed read and
// an unchanged one) and to fill the state of a read of the example cell, what building the
// payload costs on the publisher's thread, and reading it back on a watcher's; the same for the
// Sparkplug B edge node (the poll's copy, the metrics compared on its thread, a DDATA, the
// births). The publishers point at a loopback port where nobody listens, so nothing leaves the
// machine.
#include <benchmark/benchmark.h>

#include "full_state.h"
#include "mqtt/statepayload.h"
#include "mqtt/statepublisher.h"
#include "mqtt/statereader.h"
#include "simulated_cell.h"
#ifdef QUVDIAG_WITH_SPARKPLUG
#include "mqtt/sparkplugpublisher.h"
#include "mqtt/sparkplugsession.h"
#endif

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

#ifdef QUVDIAG_WITH_SPARKPLUG
// The poll path's part of Sparkplug B: the read copied for the edge node's thread.
void BM_SparkplugPublishRead(benchmark::State& state)
{
    SparkplugPublisher edge(nowhere(), SparkplugSettings{"bench", "quvdiag-bench-sparkplug"}, {}, [](const std::string&) {});
    const CircuitState s = quv::bench::fullCircuitState();
    for (auto _ : state) edge.publish(s);
}
BENCHMARK(BM_SparkplugPublishRead);

// The edge node's thread after each read: the 2 + 32 x 14 metrics made and compared with those
// sent, and nothing sent (unchanged) or a DDATA of the two metrics of a node that changed.
void sparkplugUpdate(benchmark::State& state, bool change)
{
    SparkplugSession session("bench", "cell");
    session.nextConnection(0);
    CircuitState s = quv::bench::fullCircuitState();
    session.births(s, 0);
    bool flip = false;
    for (auto _ : state) {
        if (change) {
            flip = !flip;
            s.nodes[0].inputs[0] = flip;
        }
        benchmark::DoNotOptimize(session.update(s, 0));
    }
}
void BM_SparkplugUnchangedRead32Nodes(benchmark::State& state) { sparkplugUpdate(state, false); }
void BM_SparkplugDData32Nodes(benchmark::State& state) { sparkplugUpdate(state, true); }
BENCHMARK(BM_SparkplugUnchangedRead32Nodes);
BENCHMARK(BM_SparkplugDData32Nodes);

// NBIRTH and DBIRTH of 32 nodes: at every connection and rebirth.
void BM_SparkplugBirths32Nodes(benchmark::State& state)
{
    SparkplugSession session("bench", "cell");
    session.nextConnection(0);
    const CircuitState s = quv::bench::fullCircuitState();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto births = session.births(s, 0);
        bytes = births[0].payload.size() + births[1].payload.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SparkplugBirths32Nodes);
#endif

}  // namespace
