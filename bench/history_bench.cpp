// The change history's cost: one changed poll of 32 nodes with the history kept beside the same
// poll without it, and the memory of a full ring of the default size. The program's main: the
// history panel's benchmarks (historypanel_bench.cpp) need a Qt application.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string_view>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench_installation.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "history/changehistory.h"
#include "history/circuitimage.h"
#include "history/firstout.h"

namespace quv::bench {
namespace {

// A model over the in-memory driver whose image alternates between two variants at every
// poll, the changed records adopted as the display adopts them.
class ChangingCircuit {
public:
    ChangingCircuit()
    {
        // The program's one installation: another would take the platform from the benchmarks
        // that come after.
        (void)installation();
        QuvGlobal().bSimData = false;
        CircuitServices s;
        s.makeDriver = [this] { return std::make_unique<Forward>(driver_); };
        s.sleeper = &sleeper_;
        circuit = std::make_unique<QuvCircuit>(s);
    }
    // One changed poll; false when it did not count as changed.
    bool poll()
    {
        // Node 1's first byte of channel A flips its lowest bit.
        driver_.image[5] = 0xFF - (variant_ ^= 1);
        if (circuit->DiagRead(data_) != DiagClass::kChanged) return false;
        circuit->cNodes = data_;
        return true;
    }
    std::unique_ptr<QuvCircuit> circuit;

private:
    struct Forward : platform::Driver {
        explicit Forward(MemoryDriver& d) : d_(d) {}
        void QuvInit(int32_t& v) override { d_.QuvInit(v); }
        void QuvDeInit() override { d_.QuvDeInit(); }
        void QuvGetNodes(int32_t& c) override { d_.QuvGetNodes(c); }
        void QuvRead(int32_t* b, int32_t& c) override { d_.QuvRead(b, c); }
        MemoryDriver& d_;
    };
    MemoryDriver driver_;
    NoPause sleeper_;
    Collection<QuvNode> data_;
    int variant_ = 0;
};

void BM_ChangedPollWithoutHistory(benchmark::State& state)
{
    ChangingCircuit c;
    for (auto _ : state)
        if (!c.poll()) state.SkipWithError("poll did not count as changed");
}
BENCHMARK(BM_ChangedPollWithoutHistory);

void BM_ChangedPollWithHistory(benchmark::State& state)
{
    ChangingCircuit c;
    history::ChangeHistory h;
    history::nameInputs(h, *c.circuit);
    const auto t0 = std::chrono::system_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        if (!c.poll()) state.SkipWithError("poll did not count as changed");
        h.addRead(history::imageOf(*c.circuit, t0 + std::chrono::milliseconds(200 * ++n)));
    }
    state.counters["events"] = static_cast<double>(h.events().size());
}
BENCHMARK(BM_ChangedPollWithHistory);

// The first-out beside the history: the rule judges the display states of every changed read
// (as record does, every input counted).
void BM_ChangedPollWithHistoryAndFirstOut(benchmark::State& state)
{
    ChangingCircuit c;
    history::ChangeHistory h;
    history::nameInputs(h, *c.circuit);
    history::FirstOut firstOut;
    const auto t0 = std::chrono::system_clock::now();
    int64_t n = 0;
    std::vector<int16_t> states;
    for (auto _ : state) {
        if (!c.poll()) state.SkipWithError("poll did not count as changed");
        const history::CircuitImage image = history::imageOf(*c.circuit, t0 + std::chrono::milliseconds(200 * ++n));
        states.clear();
        for (const history::NodeInputs& node : image.nodes) states.push_back(node.displayState);
        firstOut.read(states, image.at);
        h.addRead(image, firstOut.fixedByLastRead() ? firstOut.nodes() : std::vector<int16_t>{});
    }
    state.counters["events"] = static_cast<double>(h.events().size());
}
BENCHMARK(BM_ChangedPollWithHistoryAndFirstOut);

// Bytes the heap holds for a full ring of the default size (events with their input texts).
void BM_FullRingMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        auto h = std::make_unique<history::ChangeHistory>();
        history::CircuitImage a;
        a.nodes.resize(32);
        history::CircuitImage b = a;
        b.nodes[3].states[6] = true;
        h->addRead(a);
        for (std::size_t i = 0; h->events().size() < h->capacity() || i < h->capacity(); ++i)
            h->addRead(i % 2 ? a : b);
        const auto after = mallinfo2().uordblks;
        state.counters["bytes"] = static_cast<double>(after - before);
        state.counters["bytes_per_event"] = static_cast<double>(after - before) / static_cast<double>(h->capacity());
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_FullRingMemory)->Iterations(3);

bool shortRun = false;

// Google Benchmark's default minimal time is 0.5 s; a run asked for less is a check that
// nothing broke, with short windows.
bool shortRunAsked(int argc, char** argv)
{
    constexpr std::string_view flag = "--benchmark_min_time=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.substr(0, flag.size()) == flag) return std::strtod(argv[i] + flag.size(), nullptr) < 0.5;
    }
    return false;
}

}  // namespace

bool historyShortRun() { return shortRun; }
void registerHistoryPanelBenchmarks();

}  // namespace quv::bench

int main(int argc, char** argv)
{
    quv::bench::shortRun = quv::bench::shortRunAsked(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The panel is painted off the screen; the operator programs run on a display of their own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quv::bench::registerHistoryPanelBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
