// Watching a plant over MQTT through a broker of the benchmark's own (mosquitto on 127.0.0.1;
// skipped without it):
//   BM_WatchLatencyFromSimulationFile  a changed simulation file read by a simulated cell,
//       published and arriving as the watcher's newest state: median and 99th percentile over
//       1,000 changes (the host's poll period, up to 200 ms, comes on top in operation)
//   BM_HundredPublishersIntoOneWatcher  100 cells publishing a changed state at once, until the
//       watcher holds all 100
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "bench_installation.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "mqtt/broker.h"
#include "mqtt/circuitstateof.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/statepublisher.h"
#include "shell/liveness.h"

namespace quv::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr mqtt::PublisherTiming kQuickPublisher{50ms, 200ms, 60'000ms};
constexpr mqtt::WatcherTiming kQuickWatcher{50ms, 200ms, 150s};
// Bounds one whole wait, so a lost message ends the benchmark with an error instead of hanging it.
constexpr auto kArrivalLimit = 5s;

// The client id is derived from the cell, for example quvdiag-bench-cell7, because an MQTT broker
// drops an existing connection when a second client connects under the same id. Each client in a
// benchmark therefore needs its own cell name.
mqtt::MqttSettings settingsFor(int port, const std::string& cell)
{
    mqtt::MqttSettings s;
    s.port = port;
    s.cell = cell;
    s.clientId = "quvdiag-bench-" + cell;
    return s;
}

// The broker of this program, started at the first call; nullptr without mosquitto.
test::TestBroker* broker()
{
    // The initialiser runs once, so a missing program or a failed start is remembered as null and
    // not tried again by the next benchmark.
    static std::unique_ptr<test::TestBroker> b = [] {
        if (test::brokerProgram().empty()) return std::unique_ptr<test::TestBroker>();
        auto started = std::make_unique<test::TestBroker>(test::freeLoopbackPort());
        return started->start() ? std::move(started) : std::unique_ptr<test::TestBroker>();
    }();
    return b.get();
}

// A watcher whose changes wake a waiter.
class WatchedPlant {
public:
    explicit WatchedPlant(int port) : watcher(settingsFor(port, "plant"), kQuickWatcher, [](const std::string&) {})
    {
        watcher.setChangedHandler([this] {
            {
                // Counting under the mutex keeps a change from slipping in between a waiter's look
                // at the counter and its going to sleep.
                std::lock_guard lock(mutex);
                ++changes;
            }
            changed.notify_all();
        });
    }
    // Waits until done() holds, re-checked at every change of the watcher.
    bool waitUntil(const std::function<bool()>& done)
    {
        // One deadline for the whole wait: changes that do not satisfy done() do not extend it.
        const auto until = Clock::now() + kArrivalLimit;
        std::unique_lock lock(mutex);
        // done() runs with the mutex held, so the changed handler cannot count until it has
        // returned.
        while (!done()) {
            // If seen is 7 and a change comes in while done() runs, its handler makes the counter
            // 8 once the wait releases the mutex, and done() is evaluated again.
            const uint64_t seen = changes;
            if (!changed.wait_until(lock, until, [&] { return changes != seen; })) return done();
        }
        return true;
    }

    mqtt::PlantWatcher watcher;

private:
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t changes = 0;
};

// Judges a read as if the display had started and last read well at that very moment, so o.at must
// be set before the call.
shell::LiveState liveNow(const PollOutcome& o)
{
    shell::LiveHistory h;
    h.startedAt = o.at;
    h.lastGoodRead = o.at;
    return shell::judgeLiveness(o, h, o.at);
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void BM_WatchLatencyFromSimulationFile(benchmark::State& state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto is not installed");
        return;
    }
    Installation& inst = installation();
    QuvGlobal().bSimData = true;
    QuvCircuit circuit;
    circuit.SetDataType(true);
    WatchedPlant plant(broker()->port());
    mqtt::StatePublisher publisher(settingsFor(broker()->port(), "latency"), kQuickPublisher);
    const auto changes = static_cast<int>(state.range(0));
    std::vector<double> ms;
    for (auto _ : state) {
        // The percentiles after the loop cover the last iteration only.
        ms.clear();
        for (int i = 0; i < changes; ++i) {
            // One input byte alternates: every change is a new image.
            const std::vector<int32_t> image = image32(1 + i % 2);
            // The clock starts after the image is built and before the file is written, so
            // writing, reading, filling the state and publishing all count.
            const auto start = Clock::now();
            inst.writeSimulation(image);
            Collection<QuvNode> data;
            const int16_t rc = circuit.DiagRead(data);
            if (rc != DiagClass::kChanged) {
                state.SkipWithError("the simulation file's change was not read as changed");
                return;
            }
            // The nodes read are taken over first, because the state is filled from the circuit.
            circuit.cNodes = data;
            PollOutcome o = circuit.readOutcome(rc);
            o.at = Clock::now();
            o.wallTime = std::chrono::system_clock::now();
            publisher.publish(mqtt::circuitStateOf(circuit, o, liveNow(o)));
            const bool arrived = plant.waitUntil([&] {
                const auto s = plant.watcher.newestState("latency");
                // Until the new state arrives the watcher may still return the previous one, which
                // carries the other image. Comparing the image tells them apart.
                return s && s->state.image == image;
            });
            if (!arrived) {
                state.SkipWithError("a state did not arrive at the watcher");
                return;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["changes"] = changes;
}
// The argument is the number of changes within one iteration, so the reported time covers all
// 1,000 and the counters hold the figures per change.
BENCHMARK(BM_WatchLatencyFromSimulationFile)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Builds a state without a circuit or a file; between variants only the image and the read time
// differ.
mqtt::CircuitState stateOfVariant(int variant)
{
    mqtt::CircuitState s;
    s.readAt = std::chrono::system_clock::now();
    s.outcome = PollOutcomeClass::ReadChanged;
    s.live = true;
    for (int16_t nr = 1; nr <= 32; ++nr) {
        mqtt::NodeState n;
        n.number = nr;
        n.typeName = "DOOR1";
        n.labels = {"Cell door", "Safety gate"};
        s.nodes.push_back(n);
    }
    s.errorProtocol = {0, 0, 0, 0, 0, 0, 0};
    s.image = image32(variant);
    return s;
}

void BM_HundredPublishersIntoOneWatcher(benchmark::State& state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto is not installed");
        return;
    }
    constexpr int kCells = 100;
    WatchedPlant plant(broker()->port());
    std::vector<std::unique_ptr<mqtt::StatePublisher>> publishers;
    for (int i = 0; i < kCells; ++i)
        publishers.push_back(
            std::make_unique<mqtt::StatePublisher>(settingsFor(broker()->port(), "cell" + std::to_string(i)), kQuickPublisher));
    int variant = 0;
    const auto allAt = [&](int v) {
        return plant.waitUntil([&] {
            for (int i = 0; i < kCells; ++i) {
                const auto s = plant.watcher.newestState("cell" + std::to_string(i));
                // Value 5 follows four header values and the node number: it is node 1's first
                // input byte, expected as 254 for variant 1 and 55 for variant 200.
                if (!s || s->state.image[5] != 0xFF - v) return false;
            }
            return true;
        });
    };
    for (auto _ : state) {
        // Runs 1 to 200 and back to 1, so successive rounds always differ and a state left from
        // the round before cannot pass the check.
        variant = variant % 200 + 1;
        for (auto& p : publishers) p->publish(stateOfVariant(variant));
        if (!allAt(variant)) {
            state.SkipWithError("not every cell's state arrived at the watcher");
            return;
        }
    }
    state.counters["cells"] = static_cast<double>(plant.watcher.cells().size());
    state.counters["rejected"] = static_cast<double>(plant.watcher.status().rejected);
}
// Wall time is what counts here, since the benchmark's thread spends much of a round asleep in
// waitUntil, which its CPU time would not show.
BENCHMARK(BM_HundredPublishersIntoOneWatcher)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quv::bench
