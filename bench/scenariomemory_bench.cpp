// The memory a scenario of 64 MiB takes when play reads it: the process's peak resident memory
// (VmHWM, reset before each read) above what it held before, as a multiple of the file's size.
// Shapes: many changes at one time (a generated test), one change a millisecond (the smallest
// steps), bit changes a millisecond, a recording (an image of 32 nodes every 0.2 s), and one
// image of some 32 million values on one line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench_installation.h"
#include "scenario.h"

namespace quv::bench {
namespace {

constexpr std::size_t kSize = std::size_t{64} << 20;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// Sets the peak to what is resident now.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// Writes lines made by line(i) (after first) up to kSize bytes.
std::filesystem::path writeScenario(const std::string& name, const std::string& first,
                                    const std::function<std::string(std::size_t)>& line)
{
    const std::filesystem::path file = installation().root() / name;
    std::string text = first;
    text.reserve(kSize);
    for (std::size_t i = 0;; ++i) {
        const std::string l = line(i);
        if (text.size() + l.size() > kSize) break;
        text += l;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
}

std::string seconds(std::size_t ms)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%zu.%03zu", ms / 1000, ms % 1000);
    return buf;
}

std::string image32(std::size_t variant)
{
    std::string s = "0,1,2,3";
    for (int k = 0; k < 32; ++k)
        s += "," + std::to_string(k) + ",255,255," + std::to_string((255 - variant) % 256) + ",255," + std::to_string(k % 9 + 1);
    return s + ",0,0,0,0,0,0";
}

void scenarioMemory(benchmark::State& state, const std::filesystem::path& file)
{
    const auto size = static_cast<double>(std::filesystem::file_size(file));
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!resetPeak()) state.SkipWithError("the peak resident memory cannot be reset here");
        const long before = statusKb("VmRSS");
        state.ResumeTiming();
        {
            const cli::Scenario s = cli::readScenarioFile(file.string());
            benchmark::DoNotOptimize(s.changes.size());
            worst = std::max(worst, (static_cast<double>(statusKb("VmHWM") - before) * 1024) / size);
        }
    }
    state.counters["peak_over_size"] = worst;
    state.counters["MiB"] = size / (1 << 20);
    std::filesystem::remove(file);
}

const std::string kFirstImage = "at 0 image 32 " + image32(0) + "\n";

void BM_ScenarioMemorySameTime(benchmark::State& state)
{
    scenarioMemory(state, writeScenario("same.scn", kFirstImage, [](std::size_t i) {
        return "at 0 node " + std::to_string(i % 32 + 1) + " a1 " + std::to_string(i % 256) + "\n";
    }));
}
BENCHMARK(BM_ScenarioMemorySameTime)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScenarioMemoryEndEachMillisecond(benchmark::State& state)
{
    scenarioMemory(state, writeScenario("ends.scn", kFirstImage, [](std::size_t i) { return "at " + seconds(i + 1) + " end\n"; }));
}
BENCHMARK(BM_ScenarioMemoryEndEachMillisecond)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScenarioMemoryBitEachMillisecond(benchmark::State& state)
{
    scenarioMemory(state, writeScenario("bits.scn", kFirstImage, [](std::size_t i) {
        return "at " + seconds(i + 1) + " node " + std::to_string(i % 32 + 1) + " a1 bit " + std::to_string(i % 8) +
               (i % 2 ? " on\n" : " off\n");
    }));
}
BENCHMARK(BM_ScenarioMemoryBitEachMillisecond)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScenarioMemoryRecording(benchmark::State& state)
{
    scenarioMemory(state, writeScenario("recording.scn", "", [](std::size_t i) {
        return "at " + seconds(i * 200) + " image 32 " + image32(i) + "\n";
    }));
}
BENCHMARK(BM_ScenarioMemoryRecording)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScenarioMemoryOneHugeImage(benchmark::State& state)
{
    scenarioMemory(state, writeScenario("huge.scn", "at 0 image 1 0", [](std::size_t) { return ",0"; }));
}
BENCHMARK(BM_ScenarioMemoryOneHugeImage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quv::bench
