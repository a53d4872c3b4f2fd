// The configuration view at 32 nodes with the example configuration: building the tree
// (ShowConf) and saving it (SaveConf: the values gathered in memory, unedited keys kept as
// they are, the file replaced durably once when something changed, then read again). Side by
// side with the plain work a save cannot avoid (plain_ini.h), the ratio as a counter: unedited,
// a plain read and parse of the file; every value edited, writing the same bytes durably.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench_installation.h"
#include "example_config.h"
#include "config/configview.h"
#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "elements/iconloader.h"
#include "form/manualuiloop.h"
#include "platform/platform.h"
#include "plain_ini.h"
#include "sidebyside.h"

namespace quv::bench {
namespace {

class NoIcons : public elements::IconLoader {
public:
    bool load(const std::string&) override { return false; }
};

struct ConfigBench {
    ConfigBench()
    {
        restoreAgedExample();
        QuvGlobal().bSimData = true;
        ctx.c_QuvCircuit = std::make_unique<QuvCircuit>();
        const uint8_t types[] = {15, 10, 14, 5, 11, 8, 9, 6, 7};
        for (uint8_t i = 0; i < 32; ++i)
            ctx.c_QuvCircuit->cNodes.Add(QuvNode{{static_cast<uint8_t>(i + 1), 0, 0, 0, 0, types[i % 9]}, {}});
        ctx.c_QuvCircuit->ReadConfDat();
    }
    form::ManualUiLoop loop;
    NoIcons icons;
    control::DisplayContext ctx{loop, icons};
    config::ConfigView view{ctx};
};

void BM_ShowConf32(benchmark::State& state)
{
    ConfigBench b;
    for (auto _ : state) b.view.ShowConf("Nothing");
    state.counters["entries"] = b.ctx.form.trvConfQuv.Count();
}
BENCHMARK(BM_ShowConf32);

void BM_SaveConf32(benchmark::State& state)
{
    ConfigBench b;
    b.view.ShowConf("Nothing");
    for (auto _ : state) b.view.SaveConf();
    restoreAgedExample();
}
BENCHMARK(BM_SaveConf32)->Unit(benchmark::kMillisecond);

// Every value entry of the tree edited to one of two texts of the same length in turn, so that
// each save changes every value and replaces the file.
class EveryValueEdited {
public:
    explicit EveryValueEdited(form::Tree& t) : tree_(t)
    {
        for (int32_t i = 1; i <= t.Count(); ++i)
            if (t.childCount(i) == 0 && t.entry(i).parent != 0) values_.emplace_back(i, t.entry(i).Text);
    }
    void next()
    {
        odd_ = !odd_;
        for (const auto& [i, text] : values_) tree_.setText(i, text + (odd_ ? " (a)" : " (b)"));
    }
    std::size_t count() const noexcept { return values_.size(); }

private:
    form::Tree& tree_;
    std::vector<std::pair<int32_t, std::string>> values_;  // with the texts the tree was built with
    bool odd_ = false;
};

// The unedited save beside a plain read and parse of the same file.
void BM_SaveConf32VsPlainReadParse(benchmark::State& state)
{
    ConfigBench b;
    b.view.ShowConf("Nothing");
    const std::string file = exampleConfig().file.string();
    PlainIni plain;
    sideBySide(
        state, [&] { b.view.SaveConf(); },
        [&] {
            plain.read(file.c_str());
            plain.parse();
        });
    restoreAgedExample();
}
BENCHMARK(BM_SaveConf32VsPlainReadParse)->UseManualTime();

// A save with every value edited beside writing the bytes of a save durably: the texts change
// between two of the same length in turn, so each save replaces the file, and the peer writes
// the bytes the save before it wrote to a file beside it.
void BM_SaveConf32EditedVsDurableWrite(benchmark::State& state)
{
    ConfigBench b;
    b.view.ShowConf("Nothing");
    EveryValueEdited edits(b.ctx.form.trvConfQuv);
    const std::filesystem::path& file = exampleConfig().file;
    const std::filesystem::path peerFile = file.parent_path() / "peer.ini";
    std::string written;
    sideBySide(
        state,
        [&] {
            std::ifstream in(file, std::ios::binary);
            written.assign(std::istreambuf_iterator<char>(in), {});
            edits.next();
        },
        [&] { b.view.SaveConf(); }, [] {}, [&] { PlainIni::writeDurably(peerFile, written); });
    std::filesystem::remove(peerFile);
    restoreAgedExample();
}
BENCHMARK(BM_SaveConf32EditedVsDurableWrite)->UseManualTime();

// Every value entry edited, to one of two texts in turn, so that every save changes every
// value and replaces the file.
void BM_SaveConf32AllEdited(benchmark::State& state)
{
    ConfigBench b;
    b.view.ShowConf("Nothing");
    EveryValueEdited edits(b.ctx.form.trvConfQuv);
    for (auto _ : state) {
        state.PauseTiming();
        edits.next();
        state.ResumeTiming();
        b.view.SaveConf();
    }
    state.counters["values"] = static_cast<double>(edits.count());
    restoreAgedExample();
}
BENCHMARK(BM_SaveConf32AllEdited)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quv::bench
