// The plant view over MQTT, through a mosquitto broker of the program's own on loopback:
//   - what one published state costs the publishing process, sent and acknowledged;
//   - the CPU a connected publisher adds to a cell polled every 200 ms;
//   - how long a change of a simulated cell takes from its poll to a watcher's newest state,
//     beside the same path with a plain client of the library that sends at once (raw);
//   - 100 cells publishing at once into one watcher (and raw), and what the plant view's look
//     at the cells costs while that flood arrives.
// Without mosquitto nothing is registered. Percentiles are nearest-rank over the samples of one
// run and appear as counters in microseconds.
//
// The figures need many samples; a run asked to be short (--benchmark_min_time below Google
// Benchmark's default of 0.5 s, as CI asks) takes few, so that it stays a check that nothing broke.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/fault_file.h"
#include "diagnosis/diagclass.h"
#include "full_state.h"
#include "common/broker.h"
#include "plant_bench.h"
#include "mqtt/circuitstate.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/statepayload.h"
#include "mqtt/statepublisher.h"
#include "simulated_cell.h"

namespace quv::bench {

namespace {
bool shortRun = false;
}  // namespace

test::TestBroker* plantBroker()
{
    static const std::unique_ptr<test::TestBroker> b = [] {
        auto started = std::make_unique<test::TestBroker>();
        if (!started->start()) started.reset();
        return started;
    }();
    return b.get();
}

mqtt::MqttSettings plantSettingsFor(const std::string& cell)
{
    mqtt::MqttSettings s;
    s.host = "127.0.0.1";
    s.port = plantBroker()->port();
    s.cell = cell;
    s.clientId = "quvdiag-bench-" + cell + "-" + std::to_string(::getpid());
    return s;
}

bool plantShortRun() { return shortRun; }

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The changes of the end-to-end run, the floods of the plant run, the rounds of the CPU run.
int latencyChanges() { return shortRun ? 20 : 1000; }
int floodRepetitions() { return shortRun ? 5 : 40; }
int cpuRounds() { return shortRun ? 1 : 2; }

constexpr int kPlantCells = 100;
constexpr auto kConnectLimit = 5000ms;
constexpr auto kArrivalLimit = 3000ms;

mqtt::MqttSettings settingsFor(const std::string& cell) { return plantSettingsFor(cell); }

// A watcher that keeps quiet: the benchmark looks at its status instead of its log.
std::unique_ptr<mqtt::PlantWatcher> quietWatcher()
{
    return std::make_unique<mqtt::PlantWatcher>(settingsFor("watch"), mqtt::WatcherTiming{}, [](const std::string&) {});
}

double percentile(std::vector<double> samples, double q)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

void reportMicroseconds(benchmark::State& state, const std::string& name, const std::vector<double>& us)
{
    state.counters[name + "_median_us"] = percentile(us, 0.5);
    state.counters[name + "_p99_us"] = percentile(us, 0.99);
}

double microsecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
double threadCpuSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// Wakes the benchmark at each change the watcher takes, and at least every millisecond, so that
// a wait is neither a sleep nor a busy loop. The state is shared with the handler, which may
// still run on the watcher's thread while this goes.
class ChangeWaiter {
public:
    explicit ChangeWaiter(mqtt::PlantWatcher& watcher) : watcher_(watcher)
    {
        watcher_.setChangedHandler([s = shared_](const mqtt::WatcherChange&) {
            {
                std::lock_guard lock(s->mutex);
                ++s->changes;
            }
            s->wake.notify_all();
        });
    }
    ~ChangeWaiter() { watcher_.setChangedHandler({}); }
    ChangeWaiter(const ChangeWaiter&) = delete;
    ChangeWaiter& operator=(const ChangeWaiter&) = delete;

    template <class Done>
    bool waitUntil(Done done, SteadyClock::duration limit)
    {
        const auto deadline = SteadyClock::now() + limit;
        for (;;) {
            uint64_t seen = 0;
            {
                std::lock_guard lock(shared_->mutex);
                seen = shared_->changes;
            }
            if (done()) return true;
            if (SteadyClock::now() > deadline) return false;
            std::unique_lock lock(shared_->mutex);
            shared_->wake.wait_for(lock, 1ms, [&] { return shared_->changes != seen; });
        }
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        uint64_t changes = 0;
    };
    mqtt::PlantWatcher& watcher_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

bool connected(const mqtt::StatePublisher& p) { return p.status().connected; }
bool connected(const mqtt::PlantWatcher& w) { return w.status().connected; }

// --- What one state costs the publishing process -------------------------------------------

// A changed state of 32 nodes handed over, built into its payload on the publisher's thread,
// sent and acknowledged by the broker: the process's CPU time per state (the CPU column), all of
// its threads counted. The wall time is mostly the publisher's network round, in which a
// handed-over state waits to be taken.
void BM_PublishThroughBroker32(benchmark::State& state)
{
    mqtt::StatePublisher publisher(settingsFor("cost"));
    if (!test::eventually([&] { return connected(publisher); }, kConnectLimit)) {
        state.SkipWithError("the publisher did not connect");
        return;
    }
    mqtt::CircuitState s = fullCircuitState();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        s.nodes[0].inputs[0] = flip;
        publisher.publish(s);
        if (!publisher.settle(2s)) {
            state.SkipWithError("the broker did not acknowledge the state");
            break;
        }
    }
    state.counters["states_sent"] = static_cast<double>(publisher.status().statesSent);
}

// --- The CPU a publisher adds to a polled cell ---------------------------------------------

struct CpuSegment {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int changedReads = 0;
};

// One second of polls every 200 ms of the example cell, its file changed before the first. With
// a publisher to hand them to, each read is filled into a state and handed over; a publisher
// that is only there is connected, but not handed anything.
void cpuSegment(SimulatedCell& cell, mqtt::StatePublisher* handTo, int& variant, CpuSegment& out)
{
    constexpr int kPolls = 5;
    const double cpuStart = processCpuSeconds();
    const auto start = SteadyClock::now();
    for (int tick = 0; tick < kPolls; ++tick) {
        std::this_thread::sleep_until(start + tick * 200ms);
        if (tick == 0) cell.writeVariant(variant ^= 1);
        if (handTo) handTo->publish(cell.poll());
        else cell.readOnly();
        if (cell.lastResult() == DiagClass::kChanged) ++out.changedReads;
    }
    std::this_thread::sleep_until(start + kPolls * 200ms);
    out.cpuSeconds += processCpuSeconds() - cpuStart;
    out.wallSeconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double msPerSecond(const CpuSegment& s) { return 1000 * s.cpuSeconds / s.wallSeconds; }

// Seconds without a publisher, with one that is handed every read, and with one that is only
// connected, in turn, so that a drift of the shared machine falls on all alike: CPU milliseconds
// per second of wall time. The publisher connects and sends its first state before its seconds
// start and says goodbye after they end: neither is counted.
void BM_PublisherAddedCpu(benchmark::State& state)
{
    SimulatedCell cell;
    int variant = 0;
    CpuSegment without, publishing, idle;
    for (auto _ : state) {
        for (int round = 0; round < cpuRounds(); ++round) {
            cpuSegment(cell, nullptr, variant, without);
            mqtt::StatePublisher publisher(settingsFor("cpu"));
            if (!test::eventually([&] { return connected(publisher); }, kConnectLimit)) {
                state.SkipWithError("the publisher did not connect");
                return;
            }
            publisher.publish(cell.poll());
            if (!publisher.settle(2s)) {
                state.SkipWithError("the publisher's first state was not acknowledged");
                return;
            }
            cpuSegment(cell, &publisher, variant, publishing);
            cpuSegment(cell, nullptr, variant, idle);
            // The first state and the changed read; the unchanged reads after it are the same state.
            if (publisher.status().statesSent != 2) {
                state.SkipWithError("not one state sent for the changed read");
                return;
            }
        }
    }
    for (const CpuSegment* s : {&without, &publishing, &idle}) {
        if (s->changedReads != cpuRounds()) {
            state.SkipWithError("not one changed read a second");
            return;
        }
    }
    state.counters["nodes"] = cell.nodeCount();
    state.counters["cpu_ms_per_s_without"] = msPerSecond(without);
    state.counters["cpu_ms_per_s_with"] = msPerSecond(publishing);
    state.counters["added_cpu_ms_per_s"] = msPerSecond(publishing) - msPerSecond(without);
    state.counters["idle_publisher_added_cpu_ms_per_s"] = msPerSecond(idle) - msPerSecond(without);
}

// --- From a cell's poll to the watcher ------------------------------------------------------

// A plain client of the library that sends a state the moment it is handed one (the library's
// own network thread, woken by the publish): the path without the publisher's network round.
class RawSender {
public:
    explicit RawSender(const mqtt::MqttSettings& settings) : topic_(mqtt::stateTopic(settings.cell)), cell_(settings.cell)
    {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(settings.clientId.c_str(), true, this);
        if (!mosq_) return;
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            if (rc == 0) static_cast<RawSender*>(self)->connected_ = true;
        });
        if (mosquitto_connect(mosq_, settings.host.c_str(), settings.port, 30) == MOSQ_ERR_SUCCESS) mosquitto_loop_start(mosq_);
    }
    ~RawSender()
    {
        if (!mosq_) return;
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }
    RawSender(const RawSender&) = delete;
    RawSender& operator=(const RawSender&) = delete;

    bool connected() const noexcept { return connected_; }
    void publish(const mqtt::CircuitState& state) { send(payloadOf(state)); }
    std::string payloadOf(const mqtt::CircuitState& state) const { return mqtt::statePayload(cell_, state); }
    void send(const std::string& payload)
    {
        mosquitto_publish(mosq_, nullptr, topic_.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
    }

private:
    std::string topic_, cell_;
    mosquitto* mosq_ = nullptr;
    std::atomic<bool> connected_{false};
};

bool connected(const RawSender& r) { return r.connected(); }
bool settled(const mqtt::StatePublisher& p) { return p.status().settled; }
bool settled(const RawSender&) { return true; }

// Each iteration: the example cell's file changed, polled and filled as the display does,
// handed to the sender, and waited for until the watcher's newest state of the cell carries the
// changed byte. The time runs from the poll to that moment.
template <class Sender>
void changeToWatcher(benchmark::State& state, const std::string& cellName)
{
    SimulatedCell cell;
    const auto watcher = quietWatcher();
    Sender sender(settingsFor(cellName));
    if (!test::eventually([&] { return connected(*watcher) && connected(sender); }, kConnectLimit)) {
        state.SkipWithError("the sender or the watcher did not connect");
        return;
    }
    ChangeWaiter waiter(*watcher);
    const auto shows = [&](int variant) {
        const auto r = watcher->newestState(cellName);
        return r && r->state.image.size() > SimulatedCell::kChangedImageValue &&
               r->state.image[SimulatedCell::kChangedImageValue] == SimulatedCell::imageValueOf(variant);
    };
    int variant = 0;
    sender.publish(cell.poll());
    if (!waiter.waitUntil([&] { return shows(variant); }, kArrivalLimit)) {
        state.SkipWithError("the watcher did not get the first state");
        return;
    }
    std::vector<double> us;
    for (auto _ : state) {
        cell.writeVariant(variant ^= 1);
        const auto start = SteadyClock::now();
        const mqtt::CircuitState s = cell.poll();
        if (cell.lastResult() != DiagClass::kChanged) {
            state.SkipWithError("the read did not count as changed");
            break;
        }
        sender.publish(s);
        if (!waiter.waitUntil([&] { return shows(variant); }, kArrivalLimit)) {
            state.SkipWithError("the watcher did not get the change in time");
            break;
        }
        us.push_back(microsecondsSince(start));
        state.SetIterationTime(us.back() * 1e-6);
    }
    state.counters["nodes"] = cell.nodeCount();
    reportMicroseconds(state, "latency", us);
    state.counters["latency_max_us"] = us.empty() ? 0 : *std::max_element(us.begin(), us.end());
}

void BM_ChangeToWatcher(benchmark::State& state) { changeToWatcher<mqtt::StatePublisher>(state, "e2e"); }
void BM_RawChangeToWatcher(benchmark::State& state) { changeToWatcher<RawSender>(state, "raw"); }

// --- A plant of 100 cells into one watcher --------------------------------------------------

std::string plantCell(char prefix, int i)
{
    char name[8];
    std::snprintf(name, sizeof name, "%c%03d", prefix, i);
    return name;
}

// Looks at the watcher's cells as the plant view does, every 250 µs while asked to, and keeps
// how long each look took, in wall and in the thread's CPU time.
class CellsSampler {
public:
    explicit CellsSampler(const mqtt::PlantWatcher& watcher)
        : thread_([this, &watcher] {
              while (!stop_) {
                  if (sampling_) {
                      const double cpuStart = threadCpuSeconds();
                      const auto start = SteadyClock::now();
                      benchmark::DoNotOptimize(watcher.cells());
                      const double took = microsecondsSince(start);
                      const double cpu = (threadCpuSeconds() - cpuStart) * 1e6;
                      std::lock_guard lock(mutex_);
                      samples_.push_back(took);
                      cpuSamples_.push_back(cpu);
                  }
                  std::this_thread::sleep_for(250us);
              }
          })
    {
    }
    ~CellsSampler()
    {
        stop_ = true;
        thread_.join();
    }
    CellsSampler(const CellsSampler&) = delete;
    CellsSampler& operator=(const CellsSampler&) = delete;

    void sample(bool on) { sampling_ = on; }
    std::vector<double> samples() const
    {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // The sampling thread's CPU time in each look: what the look itself costs, without the waits
    // for the watcher's lock and for a processor.
    std::vector<double> cpuSamples() const
    {
        std::lock_guard lock(mutex_);
        return cpuSamples_;
    }

private:
    std::atomic<bool> stop_{false}, sampling_{false};
    mutable std::mutex mutex_;
    std::vector<double> samples_, cpuSamples_;
    std::thread thread_;
};

// The plant's senders. A publisher's goodbye waits for the broker for up to 200 ms, so they are
// ended side by side, not one after the other.
template <class Sender>
class PlantSenders {
public:
    explicit PlantSenders(char prefix)
    {
        for (int i = 0; i < kPlantCells; ++i) all.push_back(std::make_unique<Sender>(settingsFor(plantCell(prefix, i))));
    }
    ~PlantSenders()
    {
        std::vector<std::thread> enders;
        for (auto& p : all) enders.emplace_back([&p] { p.reset(); });
        for (auto& t : enders) t.join();
    }
    PlantSenders(const PlantSenders&) = delete;
    PlantSenders& operator=(const PlantSenders&) = delete;

    std::vector<std::unique_ptr<Sender>> all;
};

// Each repetition: every one of 100 senders (cells c000 to c099 with publishers, r000 to r099
// raw; 32 nodes each) is handed a changed state at once; the time runs until the watcher holds
// each cell's newest one. A raw sender's payloads are built before the time starts, so that its
// figure is the broker's and the watcher's part of a flood. Meanwhile a thread looks at the
// watcher's cells as the plant view does; afterwards the same look is timed at rest.
template <class Sender>
void plantOf100Cells(benchmark::State& state, char prefix)
{
    constexpr bool kRaw = std::is_same_v<Sender, RawSender>;
    const auto watcher = quietWatcher();
    PlantSenders<Sender> plant(prefix);
    auto& senders = plant.all;
    std::vector<mqtt::CircuitState> states(kPlantCells, fullCircuitState());
    std::vector<std::string> payloads(kPlantCells);
    const auto allConnected = [&] {
        return connected(*watcher) && std::all_of(senders.begin(), senders.end(), [](const auto& p) { return connected(*p); });
    };
    const auto allSettled = [&] { return std::all_of(senders.begin(), senders.end(), [](const auto& p) { return settled(*p); }); };
    if (!test::eventually(allConnected, kConnectLimit)) {
        state.SkipWithError("not every sender connected");
        return;
    }
    ChangeWaiter waiter(*watcher);
    std::chrono::system_clock::time_point stamp;
    // Each flood's states carry a read time of their own (to the millisecond, as the payload
    // keeps it); a cell shows the flood when its newest state has that time.
    const auto prepare = [&] {
        stamp = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
        for (std::size_t i = 0; i < states.size(); ++i) {
            states[i].readAt = stamp;
            states[i].nodes[0].inputs[0] = !states[i].nodes[0].inputs[0];
            if constexpr (kRaw) payloads[i] = senders[i]->payloadOf(states[i]);
        }
    };
    const auto flood = [&] {
        for (std::size_t i = 0; i < states.size(); ++i) {
            if constexpr (kRaw) senders[i]->send(payloads[i]);
            else senders[i]->publish(states[i]);
        }
    };
    const auto everyCellShows = [&] {
        const auto cells = watcher->cells();
        return std::count_if(cells.begin(), cells.end(), [&](const mqtt::CellSummary& c) { return c.lastStateAt == stamp; }) ==
               kPlantCells;
    };
    prepare();
    flood();
    if (!waiter.waitUntil(everyCellShows, kArrivalLimit) || !test::eventually(allSettled, kArrivalLimit)) {
        state.SkipWithError("the watcher did not get every cell's first state");
        return;
    }
    std::vector<double> floodUs;
    CellsSampler sampler(*watcher);
    for (auto _ : state) {
        for (int rep = 0; rep < floodRepetitions(); ++rep) {
            prepare();
            const uint64_t before = watcher->status().accepted;
            sampler.sample(true);
            const auto start = SteadyClock::now();
            flood();
            const bool arrived = waiter.waitUntil(
                [&] { return watcher->status().accepted >= before + kPlantCells && everyCellShows(); }, kArrivalLimit);
            const double took = microsecondsSince(start);
            sampler.sample(false);
            if (!arrived) {
                state.SkipWithError("the watcher did not get every cell's state in time");
                return;
            }
            floodUs.push_back(took);
            if (!test::eventually(allSettled, kArrivalLimit)) {
                state.SkipWithError("a publisher's state was not acknowledged");
                return;
            }
        }
    }
    std::vector<double> restUs;
    for (int i = 0; i < 200; ++i) {
        const auto start = SteadyClock::now();
        benchmark::DoNotOptimize(watcher->cells());
        restUs.push_back(microsecondsSince(start));
    }
    const std::vector<double> duringUs = sampler.samples();
    state.counters["cells"] = static_cast<double>(watcher->cells().size());
    state.counters["rejected"] = static_cast<double>(watcher->status().rejected);
    reportMicroseconds(state, "flood", floodUs);
    reportMicroseconds(state, "cells_during_flood", duringUs);
    state.counters["cells_during_flood_max_us"] = duringUs.empty() ? 0 : *std::max_element(duringUs.begin(), duringUs.end());
    state.counters["cells_during_flood_samples"] = static_cast<double>(duringUs.size());
    reportMicroseconds(state, "cells_during_flood_cpu", sampler.cpuSamples());
    reportMicroseconds(state, "cells_at_rest", restUs);
}

void BM_PlantOf100Cells(benchmark::State& state) { plantOf100Cells<mqtt::StatePublisher>(state, 'c'); }
void BM_RawPlantOf100Cells(benchmark::State& state) { plantOf100Cells<RawSender>(state, 'r'); }

// Google Benchmark's default minimal time; a run asked for less is a short one.
bool shortRunAsked(int argc, char** argv)
{
    constexpr std::string_view flag = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.substr(0, flag.size()) == flag) return std::strtod(argv[i] + flag.size(), nullptr) < 0.5;
    }
    return false;
}

void registerBenchmarks()
{
    // The CPU measurements come first, while no other client of the broker lives in the process.
    benchmark::RegisterBenchmark("BM_PublishThroughBroker32", BM_PublishThroughBroker32)->MeasureProcessCPUTime()->UseRealTime();
    benchmark::RegisterBenchmark("BM_PublisherAddedCpu", BM_PublisherAddedCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ChangeToWatcher", BM_ChangeToWatcher)->Iterations(latencyChanges())->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RawChangeToWatcher", BM_RawChangeToWatcher)->Iterations(latencyChanges())->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PlantOf100Cells", BM_PlantOf100Cells)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawPlantOf100Cells", BM_RawPlantOf100Cells)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace quv::bench

int main(int argc, char** argv)
{
    quv::bench::shortRun = quv::bench::shortRunAsked(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The plant view is painted off the screen; the programs run on a display of their own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quv::bench::registerPlantViewBenchmarks();
    if (quv::test::brokerProgram().empty()) {
        std::cerr << "mosquitto is not installed: no plant benchmark registered\n";
    } else if (!quv::bench::plantBroker()) {
        std::cerr << "the mosquitto broker did not start: no plant benchmark registered\n";
        return 1;
    } else {
        quv::bench::registerBenchmarks();
        quv::bench::registerPlantScaleBenchmarks();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
