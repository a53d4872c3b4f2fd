// Inputs whose cost must grow with their size only: the path mapping of a deep path, a
// scenario value list continued over many lines, the emulator's NodeCounts (read at every
// driver call), and the bounded reader against a file at the simulation file's limit.
// Complexity fits are printed by Google Benchmark (BigO, RMS); "N" is the depth, the lines or
// the counts.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_installation.h"
#include "platform/driver.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "scenario.h"

namespace quv::bench {
namespace {

// A Windows path of N components below the installation directory, none of which exists after
// the first: the shape of an InstallationDir that went wrong.
void BM_MapPathDepth(benchmark::State& state)
{
    installation();
    std::string path = "C:\\DOV";
    for (int64_t i = 0; i < state.range(0); ++i) path += "\\level";
    const platform::Platform& p = platform::current();
    for (auto _ : state) benchmark::DoNotOptimize(p.mapPath(path));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MapPathDepth)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

// "at 0 image 1 0,0,0,0," then one value and a comma a line.
void BM_ScenarioContinuedLines(benchmark::State& state)
{
    std::string text = "at 0 image 1 0,0,0,0,\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "0,\n";
    text += "0\n";
    for (auto _ : state) benchmark::DoNotOptimize(cli::parseScenario(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScenarioContinuedLines)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

// One QuvGetNodes of the emulator with a scenario of N node counts: the scenario is read and
// its list parsed at every call.
void BM_EmulatorNodeCounts(benchmark::State& state)
{
    installation().writeEmulator(image32(), false);
    std::string counts = "[Scenario]\nNodeCounts=";
    for (int64_t i = 0; i < state.range(0); ++i) counts += i ? ",32" : "32";
    {
        std::ofstream out(std::string(std::getenv("QUVFUNC_EMU_SCENARIO")), std::ios::binary | std::ios::trunc);
        out << counts << "\nImage=image.dat\n";
    }
    const auto driver = platform::openDriverLibrary(QUVFUNC_EMU_PATH);
    int32_t status = 0x260;
    driver->QuvInit(status);
    if (status <= 0) state.SkipWithError("the emulator did not start");
    for (auto _ : state) {
        int32_t n = 0;
        driver->QuvGetNodes(n);
        benchmark::DoNotOptimize(n);
    }
    driver->QuvDeInit();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EmulatorNodeCounts)->RangeMultiplier(4)->Range(1 << 8, 1 << 17)->Complexity();

// The bounded reader on a file of N bytes (the simulation file's limit is 64 KiB).
void BM_ReadFileBytes(benchmark::State& state)
{
    installation();
    const std::filesystem::path file = installation().simulationFile().parent_path() / "bytes.bin";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << std::string(static_cast<std::size_t>(state.range(0)), 'x');
    }
    for (auto _ : state) benchmark::DoNotOptimize(platform::readFileBytes(file, platform::limits::kSimulation));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadFileBytes)->Arg(1 << 10)->Arg(64 << 10);

}  // namespace
}  // namespace quv::bench
