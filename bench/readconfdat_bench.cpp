// Reading the configuration of 32 nodes (ReadConfDat, some 200 values) from the example
// installation's QUVDIAG.INI, beside the raw work it cannot avoid: one read of the file's bytes,
// and side by side with a plain reader (plain_ini.h) that reads, parses and looks up the same
// values, the ratio as a counter.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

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
#include "plain_ini.h"
#include "sidebyside.h"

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
std::vector<uint8_t> types32()
{
    const uint8_t types[] = {15, 10, 14, 5, 11, 8, 9, 6, 7};
    std::vector<uint8_t> v;
    for (std::size_t i = 0; i < 32; ++i) v.push_back(types[i % 9]);
    return v;
}

std::unique_ptr<QuvCircuit> circuit32()
{
    (void)exampleIni();
    QuvGlobal().bSimData = true;
    auto c = std::make_unique<QuvCircuit>();
    const auto types = types32();
    for (uint8_t i = 0; i < 32; ++i) c->cNodes.Add(QuvNode{{static_cast<uint8_t>(i + 1), 0, 0, 0, 0, types[i]}, {}});
    return c;
}

// The plain reader's whole job for ReadConfDat: read, parse, look every value up.
struct PlainConfRead {
    PlainIni ini;
    std::vector<ConfLookup> keys = readConfDatLookups(types32());
    std::vector<std::string> values;
    std::size_t operator()(const fs::path& file)
    {
        ini.read(file.c_str());
        ini.parse();
        return plainLookups(ini, keys, values);
    }
};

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

// ReadConfDat beside the plain reader, each right after an edit of the file: the file is
// overwritten before each pair with one of two texts of the same length in turn, so that every
// read finds new bytes to parse. The edit writes in place: a truncation (or a rename over the
// file) makes ext4 start writing the file out at once, and the interrupts of that write would
// land in whatever runs next.
void BM_ReadConfDat32AfterEditVsPlain(benchmark::State& state)
{
    auto c = circuit32();
    const fs::path& file = exampleIni();
    const std::string a = exampleConfig().bytes;
    std::string b = a;
    const auto label = b.find("LABEL1=");
    if (label == std::string::npos || label + 7 >= b.size()) state.SkipWithError("no LABEL1 in the example");
    else b[label + 7] = static_cast<char>(b[label + 7] ^ 0x20);  // the letter's case flipped
    bool odd = false;
    PlainConfRead plain;
    sideBySide(
        state,
        [&] {
            odd = !odd;
            const std::string& text = odd ? b : a;
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
                state.SkipWithError("cannot overwrite the example");
            if (fd >= 0) ::close(fd);
        },
        [&] { benchmark::DoNotOptimize(c->ReadConfDat()); }, [] {}, [&] { benchmark::DoNotOptimize(plain(file)); });
    restoreAgedExample();
}
BENCHMARK(BM_ReadConfDat32AfterEditVsPlain)->UseManualTime();

// The same on a file older than the engine's stamp slack, as an installed one is.
void BM_ReadConfDat32VsPlain(benchmark::State& state)
{
    auto c = circuit32();
    const fs::path& file = exampleIni();
    PlainConfRead plain;
    sideBySide(
        state, [&] { benchmark::DoNotOptimize(c->ReadConfDat()); }, [&] { benchmark::DoNotOptimize(plain(file)); });
}
BENCHMARK(BM_ReadConfDat32VsPlain)->UseManualTime();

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
