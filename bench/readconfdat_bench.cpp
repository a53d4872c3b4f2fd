// Reading the configuration of 32 nodes (ReadConfDat, some 200 values) from the example
// installation's QUVDIAG.INI, beside the raw work it cannot avoid: one read of the file's bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench_installation.h"
#include "example_config.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "platform/inifile.h"
#include "platform/inifile_p.h"
#include "platform/platform.h"

namespace quv::bench {
namespace {

namespace fs = std::filesystem;
constexpr const char* kIni = "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI";

const fs::path& exampleIni()
{
    restoreAgedExample();
    return exampleConfig().file;
}

// 32 nodes, the nine node types in turn.
std::unique_ptr<QuvCircuit> circuit32()
{
    (void)exampleIni();
    QuvGlobal().bSimData = true;
    auto c = std::make_unique<QuvCircuit>();
    const uint8_t types[] = {15, 10, 14, 5, 11, 8, 9, 6, 7};
    for (uint8_t i = 0; i < 32; ++i) c->cNodes.Add(QuvNode{{static_cast<uint8_t>(i + 1), 0, 0, 0, 0, types[i % 9]}, {}});
    return c;
}

void BM_ReadConfDat32(benchmark::State& state)
{
    auto c = circuit32();
    if (!c->ReadConfDat() || c->cNodeIniData.Count() != 9) state.SkipWithError("example configuration incomplete");
    for (auto _ : state) benchmark::DoNotOptimize(c->ReadConfDat());
}
BENCHMARK(BM_ReadConfDat32);

// The same right after each rewrite of the file (a new version every read; only the read timed).
void BM_ReadConfDat32AfterEdit(benchmark::State& state)
{
    auto c = circuit32();
    const fs::path& file = exampleIni();
    const std::string& bytes = exampleConfig().bytes;
    for (auto _ : state) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(c->ReadConfDat());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ReadConfDat32AfterEdit)->UseManualTime();

// One value through the helper, on a file whose parse is cached: path mapping, stat, lookup.
void BM_ReadIniStringOneValue(benchmark::State& state)
{
    (void)exampleIni();
    std::string value;
    for (auto _ : state) benchmark::DoNotOptimize(ReadIniString(kIni, "NodeTypeDOOR2", "VISSTATE", value));
}
BENCHMARK(BM_ReadIniStringOneValue);

// What a reader without the cache paid for each value: parsing the whole file's bytes.
void BM_ParseFileForOneValue(benchmark::State& state)
{
    std::string bytes;
    std::ifstream in(exampleIni(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    const platform::Codec& codec = platform::current().codec();
    for (auto _ : state) benchmark::DoNotOptimize(platform::detail::profileValue(bytes, "NodeTypeDOOR2", "VISSTATE", codec));
}
BENCHMARK(BM_ParseFileForOneValue);

void BM_RawReadIniBytes(benchmark::State& state)
{
    const fs::path file = exampleIni();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_RawReadIniBytes);

}  // namespace
}  // namespace quv::bench
