// An idle publishing operator program beside a plain program that only runs a 200 ms timer
// (timer_peer.cpp), as whole processes over the same seconds: quvdiag-host on the example cell
// in simulation (the file does not change, so every poll finds it unchanged and nothing is
// drawn), publishing to a mosquitto broker of the benchmark's own, and beside them the same
// program not publishing. Each iteration is one second of the three; the counters are the CPU
// time (user and system, all threads) per second of wall time over the whole run, and the
// ratios of the two programs to the timer program. Without mosquitto nothing is registered.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "child_runs.h"
#include "common/broker.h"

namespace quv::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Programs {
public:
    explicit Programs(int brokerPort)
    {
        std::string pattern = (fs::temp_directory_path() / "quvdiag-idle-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        root_ = pattern;
        std::error_code ec;
        fs::copy(QUVDIAG_EXAMPLES_DIR "/cell", root_ / "cell", fs::copy_options::recursive, ec);
        const std::string platform =
            "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\nCatalogues=" QUVDIAG_SOURCE_DIR "/data/lang\n";
        std::ofstream(root_ / "cell" / "quvdiag.conf", std::ios::trunc)
            << platform << "\n[MQTT]\nHost=127.0.0.1\nPort=" << brokerPort << "\nCell=idle\n";
        // The same cell not publishing: a settings file of its own beside the first.
        std::ofstream(root_ / "cell" / "plain.conf", std::ios::trunc) << platform;
        const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};
        publishing = spawn({QUVDIAG_HOST_PATH, "--config", (root_ / "cell" / "quvdiag.conf").string(), "--sim", "--publish"}, offscreen);
        plain = spawn({QUVDIAG_HOST_PATH, "--config", (root_ / "cell" / "plain.conf").string(), "--sim"}, offscreen);
        timer = spawn({QUVDIAG_TIMER_PEER_PATH});
    }
    ~Programs()
    {
        for (pid_t p : {publishing, plain, timer}) stop(p);
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

    pid_t publishing = -1, plain = -1, timer = -1;

private:
    fs::path root_;
};

void BM_IdlePublishingHostVsTimer(benchmark::State& state)
{
    test::TestBroker broker;
    if (!broker.start()) {
        state.SkipWithError(("no broker: " + broker.why()).c_str());
        return;
    }
    const test::TestSubscriber watching(broker.port());
    const Programs programs(broker.port());
    if (programs.publishing < 0 || programs.plain < 0 || programs.timer < 0) {
        state.SkipWithError("a program could not be started");
        return;
    }
    // Connected and its first state sent: the start is over once the state is retained.
    if (!watching.waitFor("quvdiag/idle/status", "online", 20s) || !watching.waitFor("quvdiag/idle/state", {}, 20s)) {
        state.SkipWithError("the publishing program did not come online");
        return;
    }
    // The start's own work (the first picture, the catalogues) settles before anything counts.
    std::this_thread::sleep_for(1s);
    const auto sample = [&] {
        return std::array<double, 3>{cpuNanosecondsOf(programs.publishing), cpuNanosecondsOf(programs.plain), cpuNanosecondsOf(programs.timer)};
    };
    const auto first = sample();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) std::this_thread::sleep_for(1s);
    const auto last = sample();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < 3; ++i)
        if (first[i] < 0 || last[i] < 0) {
            state.SkipWithError("a program ended before the measurement did");
            return;
        }
    const double publishing = (last[0] - first[0]) / 1e6 / seconds;
    const double plain = (last[1] - first[1]) / 1e6 / seconds;
    const double timer = (last[2] - first[2]) / 1e6 / seconds;
    state.counters["publishing_ms_per_s"] = publishing;
    state.counters["plain_ms_per_s"] = plain;
    state.counters["timer_ms_per_s"] = timer;
    state.counters["ratio"] = publishing / timer;
    state.counters["plain_ratio"] = plain / timer;
}
}  // namespace
}  // namespace quv::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (quv::test::brokerProgram().empty())
        std::cerr << "mosquitto is not installed: no idle benchmark registered\n";
    else
        benchmark::RegisterBenchmark("BM_IdlePublishingHostVsTimer", quv::bench::BM_IdlePublishingHostVsTimer)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
