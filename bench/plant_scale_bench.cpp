// The plant at 1,000 cells, each sending a new state once a second, watched by whole programs
// side by side over the same seconds: `quvdiag-host --watch` (on an X server of the benchmark's
// own when Xvfb is installed, else offscreen), `quvdiag-cli watch`, and the yardstick
// `mosquitto_sub` on the same topics, a client that takes every message and prints it. Each
// program's CPU is read from the operating system's accounting of its process; the counters are
// the shares of one core and each program's ratio to mosquitto_sub's.
#include <benchmark/benchmark.h>
#include <mosquitto.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cell_copy.h"
#include "common/fault_file.h"
#include "full_state.h"
#include "mqtt/connection.h"
#include "mqtt/statepayload.h"
#include "plant_bench.h"
#include "whole_process.h"

namespace quv::bench {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kCells = 1000;

std::string cellName(int i)
{
    char name[8];
    std::snprintf(name, sizeof name, "p%04d", i);
    return name;
}

// One client of the library sending for the whole plant: each cell's status "online" and first
// state, retained, then each cell's next state once a second, the cells one after the other
// (one a millisecond), QoS 1 and retained as publishers send. A cell's two states differ in one
// input and in their read time, so that every state changes what its tile and its watch line
// show; a third of the cells are ready, a third not ready, a third in error, and none changes
// its rank, so the plant's order stays. The payloads are built before anything is measured.
class PlantFeeder {
public:
    PlantFeeder()
    {
        const auto base = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
        for (int i = 0; i < kCells; ++i) {
            for (int v = 0; v < 2; ++v) {
                mqtt::CircuitState s = fullCircuitState();
                s.readAt = base + std::chrono::seconds(v);
                s.nodes[0].inputs[0] = v != 0;
                if (i % 3 == 1) s.nodes[2].displayState = 1;
                if (i % 3 == 2) s.nodes[4].displayState = 2;
                payloads_[v].push_back(mqtt::statePayload(cellName(i), s));
            }
            stateTopics_.push_back(mqtt::stateTopic(cellName(i)));
        }
        mosquitto_lib_init();
        const mqtt::MqttSettings settings = plantSettingsFor("feeder");
        mosq_ = mosquitto_new(settings.clientId.c_str(), true, this);
        if (!mosq_) return;
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            if (rc == 0) static_cast<PlantFeeder*>(self)->connected_ = true;
        });
        mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int) { ++static_cast<PlantFeeder*>(self)->acknowledged_; });
        if (mosquitto_connect(mosq_, settings.host.c_str(), settings.port, 30) == MOSQ_ERR_SUCCESS) mosquitto_loop_start(mosq_);
    }
    ~PlantFeeder()
    {
        stopPace();
        if (!mosq_) return;
        // The retained messages go with the broker, which outlives this run: they are deleted,
        // so that a later benchmark of the program does not hear this plant.
        for (int i = 0; i < kCells; ++i) {
            send(stateTopics_[static_cast<std::size_t>(i)], {});
            send(mqtt::statusTopic(cellName(i)), {});
        }
        waitAcknowledged(5s);
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }
    PlantFeeder(const PlantFeeder&) = delete;
    PlantFeeder& operator=(const PlantFeeder&) = delete;

    bool connected() const noexcept { return connected_; }

    // Every cell's status and first state, acknowledged by the broker.
    bool sendFirst()
    {
        for (int i = 0; i < kCells; ++i) {
            send(mqtt::statusTopic(cellName(i)), mqtt::kOnline);
            send(stateTopics_[static_cast<std::size_t>(i)], payloads_[0][static_cast<std::size_t>(i)]);
        }
        return waitAcknowledged(10s);
    }

    // Each cell's next state once a second, on a thread of its own, until stopPace.
    void startPace()
    {
        pacer_ = std::thread([this] {
            const auto start = SteadyClock::now();
            for (uint64_t k = 0; !stop_; ++k) {
                std::this_thread::sleep_until(start + k * (1000000us / kCells));
                const auto cell = static_cast<std::size_t>(k % kCells);
                const std::size_t variant = (k / kCells + 1) % 2;
                send(stateTopics_[cell], payloads_[variant][cell]);
                ++paced_;
            }
        });
    }
    void stopPace()
    {
        stop_ = true;
        if (pacer_.joinable()) pacer_.join();
    }
    uint64_t paced() const noexcept { return paced_; }

private:
    void send(const std::string& topic, const std::string& payload)
    {
        ++sent_;
        mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
    }
    bool waitAcknowledged(SteadyClock::duration limit)
    {
        const auto until = SteadyClock::now() + limit;
        while (acknowledged_ < sent_) {
            if (SteadyClock::now() > until) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    std::vector<std::string> payloads_[2];
    std::vector<std::string> stateTopics_;
    mosquitto* mosq_ = nullptr;
    std::atomic<bool> connected_{false}, stop_{false};
    std::atomic<uint64_t> sent_{0}, acknowledged_{0}, paced_{0};
    std::thread pacer_;
};

double warmupSeconds() { return plantShortRun() ? 1 : 3; }
double windowSeconds() { return plantShortRun() ? 2 : 20; }

// The three programs watch the plant for the same seconds, after a warm-up in which each has
// taken the broker's retained messages of every cell.
void BM_PlantAt1000CellsWholePrograms(benchmark::State& state)
{
    const std::filesystem::path sub = programOnPath("mosquitto_sub");
    if (sub.empty()) {
        state.SkipWithError("mosquitto_sub is not installed (Debian: mosquitto-clients)");
        return;
    }
    const CellCopy office(plantBroker()->port(), "office");
    const VirtualDisplay x;
    PlantFeeder feeder;
    if (!test::eventually([&] { return feeder.connected(); }, 5000ms) || !feeder.sendFirst()) {
        state.SkipWithError("the plant's first states were not acknowledged");
        return;
    }
    const std::string conf = office.settingsFile().string();
    WholeProcess::Environment quiet;
    quiet.set.push_back("XDG_CONFIG_HOME=" + office.configHome().string());
    WholeProcess subscriber({sub.string(), "-h", "127.0.0.1", "-p", std::to_string(plantBroker()->port()), "-q", "1", "-i",
                             "quvdiag-bench-sub-" + std::to_string(::getpid()), "-t", "quvdiag/+/state", "-t", "quvdiag/+/status"});
    WholeProcess cli({QUVDIAG_CLI_PATH, "--config", conf, "watch"}, quiet);
    WholeProcess host({QUVDIAG_HOST_PATH, "--config", conf, "--watch"}, drawingEnvironment(x, office.configHome()));
    feeder.startPace();
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::duration<double>(warmupSeconds()));
        const double paced0 = static_cast<double>(feeder.paced());
        const uint64_t subLines0 = subscriber.lines(), cliLines0 = cli.lines();
        const auto sub0 = subscriber.cpuSample(), cli0 = cli.cpuSample(), host0 = host.cpuSample();
        const auto start = SteadyClock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds()));
        const auto sub1 = subscriber.cpuSample(), cli1 = cli.cpuSample(), host1 = host.cpuSample();
        const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
        if (!subscriber.running() || !cli.running() || !host.running()) {
            state.SkipWithError("a program ended during the measurement");
            return;
        }
        state.counters["states_per_s"] = (static_cast<double>(feeder.paced()) - paced0) / wall;
        state.counters["sub_lines_per_s"] = static_cast<double>(subscriber.lines() - subLines0) / wall;
        state.counters["cli_lines_per_s"] = static_cast<double>(cli.lines() - cliLines0) / wall;
        const double subPct = cpuPercent(sub0, sub1, wall), cliPct = cpuPercent(cli0, cli1, wall),
                     hostPct = cpuPercent(host0, host1, wall);
        state.counters["sub_cpu_pct"] = subPct;
        state.counters["cli_cpu_pct"] = cliPct;
        state.counters["host_cpu_pct"] = hostPct;
        state.counters["cli_vs_sub"] = cliPct / subPct;
        state.counters["host_vs_sub"] = hostPct / subPct;
        state.counters["host_on_x"] = x.display().empty() ? 0 : 1;
        state.counters["load_avg"] = loadAverage();
        state.SetIterationTime(wall);
    }
    feeder.stopPace();
}

}  // namespace

void registerPlantScaleBenchmarks()
{
    benchmark::RegisterBenchmark("BM_PlantAt1000CellsWholePrograms", BM_PlantAt1000CellsWholePrograms)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
}

}  // namespace quv::bench
