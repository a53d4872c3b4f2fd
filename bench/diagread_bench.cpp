// One poll of 32 nodes, unchanged and changed, from the simulation file, from an in-memory
// driver and through the driver emulator library, beside the raw work a poll cannot avoid:
// reading and splitting the file's bytes, and comparing the 256 values of an image. The
// unchanged polls run on files older than the caches' stamp slack, as installed files are.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "bench_installation.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "diagnosis/simulationfile.h"
#include "platform/driver.h"
#include "platform/fileio_p.h"
#include "platform/textfile.h"

namespace quv::bench {
namespace {

std::unique_ptr<QuvCircuit> simulationCircuit()
{
    (void)installation();
    QuvGlobal().bSimData = true;
    auto circuit = std::make_unique<QuvCircuit>();
    circuit->SetDataType(true);
    return circuit;
}

void BM_DiagReadSimulationUnchanged(benchmark::State& state)
{
    installation().writeSimulation(image32());
    installation().waitUntilAged();
    auto circuit = simulationCircuit();
    Collection<QuvNode> data;
    if (circuit->DiagRead(data) != DiagClass::kChanged) state.SkipWithError("first read did not count as changed");
    for (auto _ : state) {
        const int16_t rc = circuit->DiagRead(data);
        benchmark::DoNotOptimize(rc);
        if (rc != DiagClass::kUnchanged) state.SkipWithError("read did not count as unchanged");
    }
}
BENCHMARK(BM_DiagReadSimulationUnchanged);

// The file is rewritten between reads; only the read itself is timed.
void BM_DiagReadSimulationChanged(benchmark::State& state)
{
    auto circuit = simulationCircuit();
    Collection<QuvNode> data;
    int variant = 0;
    for (auto _ : state) {
        installation().writeSimulation(image32(variant ^= 1));
        const auto start = std::chrono::steady_clock::now();
        const int16_t rc = circuit->DiagRead(data);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rc);
        if (rc != DiagClass::kChanged) state.SkipWithError("read did not count as changed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_DiagReadSimulationChanged)->UseManualTime();

struct DriverCircuit {
    MemoryDriver driver;
    NoPause sleeper;
    std::unique_ptr<QuvCircuit> circuit;
    DriverCircuit()
    {
        (void)installation();
        QuvGlobal().bSimData = false;
        CircuitServices s;
        s.makeDriver = [this] {
            struct Proxy : platform::Driver {
                MemoryDriver& d;
                explicit Proxy(MemoryDriver& target) : d(target) {}
                void QuvInit(int32_t& v) override { d.QuvInit(v); }
                void QuvDeInit() override { d.QuvDeInit(); }
                void QuvGetNodes(int32_t& c) override { d.QuvGetNodes(c); }
                void QuvRead(int32_t* b, int32_t& c) override { d.QuvRead(b, c); }
            };
            return std::make_unique<Proxy>(driver);
        };
        s.sleeper = &sleeper;
        circuit = std::make_unique<QuvCircuit>(s);
    }
};

void BM_DiagReadDriverUnchanged(benchmark::State& state)
{
    DriverCircuit dc;
    Collection<QuvNode> data;
    dc.circuit->DiagRead(data);
    for (auto _ : state) {
        const int16_t rc = dc.circuit->DiagRead(data);
        benchmark::DoNotOptimize(rc);
        if (rc != DiagClass::kUnchanged) state.SkipWithError("read did not count as unchanged");
    }
}
BENCHMARK(BM_DiagReadDriverUnchanged);

void BM_DiagReadDriverChanged(benchmark::State& state)
{
    DriverCircuit dc;
    Collection<QuvNode> data;
    int variant = 0;
    for (auto _ : state) {
        dc.driver.image[5] = 0xFF - (variant ^= 1);
        const int16_t rc = dc.circuit->DiagRead(data);
        benchmark::DoNotOptimize(rc);
        if (rc != DiagClass::kChanged) state.SkipWithError("read did not count as changed");
    }
}
BENCHMARK(BM_DiagReadDriverChanged);

// The same poll through the driver emulator, loaded as production loads a driver. The emulator
// reads its scenario (and, without NodeCounts, the image) at each of the poll's three count
// calls and the image at its read; the 70 ms pause is stubbed out.
struct EmulatorCircuit {
    NoPause sleeper;
    std::unique_ptr<QuvCircuit> circuit;
    // aged: wait until the files are as old as installed ones (for the unchanged polls).
    EmulatorCircuit(bool countsInScenario, bool aged)
    {
        installation().writeEmulator(image32(), countsInScenario);
        if (aged) installation().waitUntilAged();
        QuvGlobal().bSimData = false;
        CircuitServices s;
        s.makeDriver = [] { return platform::openDriverLibrary(QUVFUNC_EMU_PATH); };
        s.sleeper = &sleeper;
        circuit = std::make_unique<QuvCircuit>(s);
    }
};

void emulatorUnchanged(benchmark::State& state, bool countsInScenario)
{
    EmulatorCircuit ec(countsInScenario, true);
    if (ec.circuit->iInitOk != 0 || ec.circuit->iExistNode != 32) state.SkipWithError("emulator did not start with 32 nodes");
    Collection<QuvNode> data;
    if (ec.circuit->DiagRead(data) != DiagClass::kChanged)
        state.SkipWithError("first read did not count as changed");
    for (auto _ : state) {
        const int16_t rc = ec.circuit->DiagRead(data);
        benchmark::DoNotOptimize(rc);
        if (rc != DiagClass::kUnchanged) state.SkipWithError("read did not count as unchanged");
    }
}

void BM_DiagReadEmulatorUnchanged(benchmark::State& state) { emulatorUnchanged(state, true); }
BENCHMARK(BM_DiagReadEmulatorUnchanged);

// Without NodeCounts each count call reads the image as well.
void BM_DiagReadEmulatorCountFromImage(benchmark::State& state) { emulatorUnchanged(state, false); }
BENCHMARK(BM_DiagReadEmulatorCountFromImage);

// The image is rewritten between reads; only the read itself is timed.
void BM_DiagReadEmulatorChanged(benchmark::State& state)
{
    EmulatorCircuit ec(true, false);
    if (ec.circuit->iInitOk != 0) state.SkipWithError("emulator did not start");
    Collection<QuvNode> data;
    int variant = 0;
    for (auto _ : state) {
        installation().writeEmulatorImage(image32(variant ^= 1));
        const auto start = std::chrono::steady_clock::now();
        const int16_t rc = ec.circuit->DiagRead(data);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rc);
        if (rc != DiagClass::kChanged) state.SkipWithError("read did not count as changed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_DiagReadEmulatorChanged)->UseManualTime();

// Raw cost: the bytes of the same simulation file, read whole.
void BM_RawReadFileBytes(benchmark::State& state)
{
    installation().writeSimulation(image32());
    const auto file = installation().simulationFile();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_RawReadFileBytes);

// Raw cost: reading the file's bytes whole (open, read, close) and splitting them into fields,
// the least a poll that reads the file must do.
void BM_RawReadSplitFile(benchmark::State& state)
{
    installation().writeSimulation(image32());
    const auto file = installation().simulationFile();
    for (auto _ : state) {
        std::string bytes;
        if (platform::detail::readWholeFile(file, bytes, platform::limits::kSimulation) != platform::detail::ReadResult::Ok)
            state.SkipWithError("simulation file not read");
        const auto fields = splitSimulationFields(bytes);
        benchmark::DoNotOptimize(fields.data());
    }
}
BENCHMARK(BM_RawReadSplitFile);

// Between the two: the platform's read of that file (Windows path located, bytes decoded), which a
// simulated poll does once.
void BM_PlatformReadTextFile(benchmark::State& state)
{
    installation().writeSimulation(image32());
    for (auto _ : state) {
        const std::string text = platform::readTextFile("C:\\DOV\\util\\data.dat", platform::limits::kSimulation);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PlatformReadTextFile);

// Raw cost: comparing 256 values with the last image.
void BM_RawCompare256(benchmark::State& state)
{
    std::vector<int32_t> a = image32(), b = image32();
    a.resize(256);
    b.resize(256);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        const bool same = std::equal(a.begin() + 1, a.end(), b.begin() + 1);
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_RawCompare256);

}  // namespace
}  // namespace quv::bench
