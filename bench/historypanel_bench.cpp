// The history panel with a full ring (10,000 events) beside an empty one, measured in turn in
// the same run:
//   - in-process: one changed read (its events added, the panel told, its repaint delivered)
//     with the panel shown and with it hidden;
//   - whole programs: four operator programs on simulated cells whose files change at every
//     poll, side by side over the same seconds: an empty and a full history, each with the
//     history panel shown and with the error panel shown in its place. CPU from the operating
//     system's accounting of each process.
// Counters: the full ring's figure over the empty one's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "cell_copy.h"
#include "history/changehistory.h"
#include "history/circuitimage.h"
#include "history/historycsv.h"
#include "historypanel.h"
#include "whole_process.h"

namespace quv::bench {

bool historyShortRun();

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kRing = 10000;
constexpr int kNodes = 10;

// The images of a cell whose node 1 drops and regains input 8, one read after the other.
history::CircuitImage imageOf(std::size_t read, std::chrono::system_clock::time_point at)
{
    history::CircuitImage image;
    image.at = at;
    image.nodes.resize(kNodes);
    image.nodes[0].states[7] = read % 2 != 0;
    image.nodes[0].displayState = static_cast<int16_t>(read % 2);
    return image;
}

// A history and its panel; full: the ring already holds kRing events of the last minutes.
struct PanelOnHistory {
    explicit PanelOnHistory(bool full, bool shown)
    {
        start = std::chrono::system_clock::now() - 9min;
        history.addRead(imageOf(0, start));
        if (full)
            while (history.events().size() < kRing) next();
        panel = std::make_unique<host::HistoryPanel>(history);
        panel->setNodeCount(kNodes);
        panel->resize(900, 400);
        if (shown) panel->show();
        QApplication::processEvents();
    }
    void next()
    {
        ++reads;
        history.addRead(imageOf(reads, start + std::chrono::milliseconds(50 * reads)));
    }
    // One changed read as the operator program hands it on, and the repaint it asks for.
    void changedRead()
    {
        next();
        panel->refresh();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    history::ChangeHistory history{kRing};
    std::unique_ptr<host::HistoryPanel> panel;
    std::chrono::system_clock::time_point start;
    std::size_t reads = 0;
};

double secondsOf(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

void panelChangedRead(benchmark::State& state, bool shown)
{
    PanelOnHistory empty(false, shown), full(true, shown);
    double emptySeconds = 0, fullSeconds = 0, longest = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        empty.changedRead();
        emptySeconds += secondsOf(SteadyClock::now() - t0);
        t0 = SteadyClock::now();
        full.changedRead();
        const double took = secondsOf(SteadyClock::now() - t0);
        fullSeconds += took;
        longest = std::max(longest, took);
        state.SetIterationTime(took);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["full_us"] = 1e6 * fullSeconds / n;
    state.counters["full_max_us"] = 1e6 * longest;
    state.counters["empty_us"] = 1e6 * emptySeconds / n;
    state.counters["full_vs_empty"] = fullSeconds / emptySeconds;
    state.counters["events"] = static_cast<double>(full.history.events().size());
}

void BM_HistoryPanelChangedReadShown(benchmark::State& state) { panelChangedRead(state, true); }
void BM_HistoryPanelChangedReadHidden(benchmark::State& state) { panelChangedRead(state, false); }

// A history file that holds a full ring of the last minutes: node 1's input 8 dropping and
// coming back every 50 ms.
void writeFullHistory(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << history::kCsvHeader << "\r\n";
    const auto start = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now() - 9min);
    for (std::size_t i = 0; i < kRing; ++i) {
        const auto down = static_cast<int16_t>(i % 2 == 0);
        out << history::csvLine({start + std::chrono::milliseconds(50 * i), 1, 8, "input 8", static_cast<int16_t>(!down), down, down});
    }
}

// One operator program on a cell of its own.
struct OperatorProgram {
    OperatorProgram(const VirtualDisplay& x, bool full, bool historyShown)
    {
        const std::filesystem::path csv = cell.file("history.csv");
        if (full) writeFullHistory(csv);
        std::vector<std::string> argv = {QUVDIAG_HOST_PATH, "--config", cell.settingsFile().string(), "--sim", "--history-file", csv.string()};
        if (historyShown) argv.insert(argv.end(), {"--panel", "history"});
        process = std::make_unique<WholeProcess>(argv, drawingEnvironment(x, cell.configHome()));
    }
    CellCopy cell;
    std::unique_ptr<WholeProcess> process;
};

void BM_HostHistoryWholePrograms(benchmark::State& state)
{
    const VirtualDisplay x;
    // Empty and full, each with the history shown and hidden.
    OperatorProgram emptyShown(x, false, true), fullShown(x, true, true), emptyHidden(x, false, false), fullHidden(x, true, false);
    OperatorProgram* all[] = {&emptyShown, &fullShown, &emptyHidden, &fullHidden};
    // Every cell's file changes every 200 ms, so that nearly every poll is a changed read.
    int variant = 0;
    // Returns how many times the files were changed.
    const auto changeFor = [&](double seconds) {
        const int before = variant;
        const auto until = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
        while (SteadyClock::now() < until) {
            ++variant;
            for (OperatorProgram* p : all) p->cell.writeVariant(variant);
            std::this_thread::sleep_for(200ms);
        }
        return variant - before;
    };
    const double warmup = historyShortRun() ? 2 : 4, window = historyShortRun() ? 2 : 20;
    for (auto _ : state) {
        changeFor(warmup);
        WholeProcess::CpuSample cpuStart[4];
        for (int i = 0; i < 4; ++i) cpuStart[i] = all[i]->process->cpuSample();
        const auto start = SteadyClock::now();
        const int changes = changeFor(window);
        const double wall = secondsOf(SteadyClock::now() - start);
        double pct[4];
        for (int i = 0; i < 4; ++i) {
            if (!all[i]->process->running()) {
                state.SkipWithError("an operator program ended during the measurement");
                return;
            }
            pct[i] = cpuPercent(cpuStart[i], all[i]->process->cpuSample(), wall);
        }
        state.counters["empty_shown_cpu_pct"] = pct[0];
        state.counters["full_shown_cpu_pct"] = pct[1];
        state.counters["empty_hidden_cpu_pct"] = pct[2];
        state.counters["full_hidden_cpu_pct"] = pct[3];
        state.counters["shown_full_vs_empty"] = pct[1] / pct[0];
        state.counters["hidden_full_vs_empty"] = pct[3] / pct[2];
        state.counters["changes_per_s"] = changes / wall;
        state.counters["on_x"] = x.display().empty() ? 0 : 1;
        state.counters["load_avg"] = loadAverage();
        state.SetIterationTime(wall);
    }
}

}  // namespace

void registerHistoryPanelBenchmarks()
{
    benchmark::RegisterBenchmark("BM_HistoryPanelChangedReadShown", BM_HistoryPanelChangedReadShown)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HistoryPanelChangedReadHidden", BM_HistoryPanelChangedReadHidden)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HostHistoryWholePrograms", BM_HostHistoryWholePrograms)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

}  // namespace quv::bench
