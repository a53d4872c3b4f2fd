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
#include "plant_feeder.h"
#include "whole_process.h"

namespace quv::bench {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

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
    PlantFeeder feeder(plantSettingsFor("feeder"));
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
