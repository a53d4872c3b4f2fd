// What the poll path pays to hand a read of 32 nodes to the MQTT publisher (a changed read and
// an unchanged one), and what building the payload costs on the publisher's thread. The
// publisher points at a loopback port where nobody listens, so nothing leaves the machine.
#include <benchmark/benchmark.h>

#include "mqtt/statepayload.h"
#include "mqtt/statepublisher.h"

namespace {

using namespace quv::mqtt;

CircuitState fullCircuit()
{
    CircuitState s;
    s.readAt = std::chrono::system_clock::now();
    s.outcome = quv::PollOutcomeClass::ReadChanged;
    s.outcomeReason = "read, changed";
    s.live = true;
    for (int16_t nr = 1; nr <= 32; ++nr) {
        NodeState n;
        n.number = nr;
        n.typeName = "DOOR1";
        n.inputs[static_cast<std::size_t>(nr % 12)] = true;
        s.nodes.push_back(n);
    }
    s.errorProtocol = {0, 0, 0, 0, 0, 0, 0};
    s.errors = {"Communication error 3", "Global error 12"};
    return s;
}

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
    CircuitState s = fullCircuit();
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
    const CircuitState s = fullCircuit();
    publisher.publish(s);
    for (auto _ : state) publisher.publish(s);
}
BENCHMARK(BM_PublishUnchangedRead);

void BM_StatePayload32Nodes(benchmark::State& state)
{
    const CircuitState s = fullCircuit();
    for (auto _ : state) benchmark::DoNotOptimize(statePayload("bench", s));
}
BENCHMARK(BM_StatePayload32Nodes);

}  // namespace
