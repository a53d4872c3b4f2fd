// The circuit view of 32 nodes: both layouts, one zoom round trip, and the recolouring of the
// node elements after a changed read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bench_installation.h"
#include "example_config.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "elements/iconloader.h"
#include "form/manualuiloop.h"
#include "platform/inifile.h"
#include "platform/platform.h"
#include "shell/quvdiagdisplay_p.h"

namespace quv::bench {
namespace {

// Icon files are found without touching the disk: the layout's own work is measured.
class AnyIcons : public elements::IconLoader {
public:
    bool load(const std::string&) override { return true; }
};

// A display over a model of 32 ready nodes of mixed types, nothing laid out; the configuration
// file names two robots.
struct Circuit32 {
    Circuit32()
    {
        const auto init = platform::current().mapPath("C:\\DOV") / "Roboter" / "Init";
        std::filesystem::create_directories(init);
        std::ofstream(init / "QUVDIAG.INI", std::ios::binary) << "[RoboName]\r\n1=Robot one\r\n2=Robot two\r\n";
        shell::DisplayServices services;
        services.icons = &icons;
        display = std::make_unique<shell::QuvDiagDisplay>(loop, services);
        QuvGlobal().bSimData = true;
        auto c = std::make_unique<QuvCircuit>();
        for (int i = 1; i <= 32; ++i) {
            const auto type = static_cast<uint8_t>(i % 9 == 0 ? 8 : i % 9 + 5);
            c->cNodes.Add(QuvNode{DiagData{static_cast<uint8_t>(i), 0xFF, 0xFF, 0xFF, 0xFF, type}, {}});
        }
        display->context().c_QuvCircuit = std::move(c);
    }
    void tearDown()
    {
        control::DisplayForm& f = display->form();
        for (int16_t i = 1; i <= 32; ++i) f.QuvDiagNode.Unload(i);
        while (f.LineH.Count() > 1) f.LineH.Unload(static_cast<int16_t>(f.LineH.Count() - 1));
        while (f.LineV.Count() > 1) f.LineV.Unload(static_cast<int16_t>(f.LineV.Count() - 1));
    }

    AnyIcons icons;
    form::ManualUiLoop loop;
    std::unique_ptr<shell::QuvDiagDisplay> display;
};

void layoutBench(benchmark::State& state, bool large)
{
    installation();
    Circuit32 c;
    graph::CircuitLayout& layout = shell::internals(*c.display).layout;
    for (auto _ : state) {
        const bool built = large ? layout.SetCircuit() : layout.SetCircuitCompact();
        if (!built) state.SkipWithError("layout failed");
        state.PauseTiming();
        c.tearDown();
        state.ResumeTiming();
    }
}

void BM_SetCircuit32(benchmark::State& state) { layoutBench(state, true); }
BENCHMARK(BM_SetCircuit32)->Unit(benchmark::kMicrosecond);

void BM_SetCircuitCompact32(benchmark::State& state) { layoutBench(state, false); }
BENCHMARK(BM_SetCircuitCompact32)->Unit(benchmark::kMicrosecond);

// Zoom and UnZoom each tear the drawn circuit down and lay it out again.
void BM_ZoomUnZoom32(benchmark::State& state)
{
    installation();
    Circuit32 c;
    shell::internals(*c.display).layout.SetCircuitCompact();
    for (auto _ : state) {
        c.display->Zoom();
        c.display->UnZoom();
    }
}
BENCHMARK(BM_ZoomUnZoom32)->Unit(benchmark::kMicrosecond);

// The circuit view's refresh after a changed read: each element's state, its input states and
// its colour, as the data-change refresh does it. Argument: the state lamps switched on.
void BM_Recolour32(benchmark::State& state)
{
    installation();
    Circuit32 c;
    QuvGlobal().bGraphState = state.range(0) != 0;
    shell::internals(*c.display).layout.SetCircuitCompact();
    QuvCircuit& model = *c.display->circuit();
    control::DisplayForm& f = c.display->form();
    for (auto _ : state) {
        for (int16_t i = 1; i <= 32; ++i) {
            elements::QuvDiagNode& e = f.QuvDiagNode(i);
            e.iIsError = model.IsNodeState(i, e.iNodeEntry());
            e.setNodeStates(std::make_shared<Collection<bool>>(model.GetNodeStates(i)));
            switch (e.iIsError) {
            case kNodeError: e.RefreshNode(e.iErrColor()); break;
            case kNodeNotReady: e.RefreshNode(e.iNRColor); break;
            case kNodeReady: e.RefreshNode(e.bMarked() ? e.iOKColor : elements::QuvDiagNode::cyan); break;
            default: e.RefreshNode(e.iOKColor); break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 32);
    QuvGlobal().bGraphState = false;
}
BENCHMARK(BM_Recolour32)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Raw work inside a layout: one read of a robot name (path mapped, file read, key found) ...
void BM_RawReadRobotName(benchmark::State& state)
{
    installation();
    Circuit32 c;
    const std::string file = c.display->circuit()->sIniFile();
    for (auto _ : state) {
        std::string name;
        benchmark::DoNotOptimize(ReadIniString(file, "ROBONAME", "2", name));
    }
}
BENCHMARK(BM_RawReadRobotName)->Unit(benchmark::kMicrosecond);

// ... and loading 32 node elements, each a panel with eight parts and its state indicator.
void BM_RawLoad32NodeElements(benchmark::State& state)
{
    installation();
    Circuit32 c;
    auto& nodes = c.display->form().QuvDiagNode;
    for (auto _ : state) {
        for (int16_t i = 1; i <= 32; ++i) nodes.Load(i);
        state.PauseTiming();
        for (int16_t i = 1; i <= 32; ++i) nodes.Unload(i);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawLoad32NodeElements)->Unit(benchmark::kMicrosecond);

// The same layout as an installation does it: the example configuration (icon directory
// DOVPATH\Roboter\Icons, which holds no icons, so every element falls back to its built-in
// picture), icon files checked on the disk. Each icon path is located once; the registry is
// looked at for the installation directory at each node (one stat) and read at most once.
void BM_SetCircuit32ExampleInstallation(benchmark::State& state)
{
    restoreAgedExample();
    form::ManualUiLoop loop;
    shell::DisplayServices services;  // no icon loader: the installation's files are checked
    auto display = std::make_unique<shell::QuvDiagDisplay>(loop, services);
    QuvGlobal().bSimData = true;
    auto model = std::make_unique<QuvCircuit>();
    for (int i = 1; i <= 32; ++i) {
        const auto type = static_cast<uint8_t>(i % 9 == 0 ? 8 : i % 9 + 5);
        model->cNodes.Add(QuvNode{DiagData{static_cast<uint8_t>(i), 0xFF, 0xFF, 0xFF, 0xFF, type}, {}});
    }
    if (!model->ReadConfDat()) state.SkipWithError("example configuration incomplete");
    display->context().c_QuvCircuit = std::move(model);
    graph::CircuitLayout& layout = shell::internals(*display).layout;
    control::DisplayForm& f = display->form();
    for (auto _ : state) {
        if (!layout.SetCircuit()) state.SkipWithError("layout failed");
        state.PauseTiming();
        for (int16_t i = 1; i <= 32; ++i) f.QuvDiagNode.Unload(i);
        while (f.LineH.Count() > 1) f.LineH.Unload(static_cast<int16_t>(f.LineH.Count() - 1));
        while (f.LineV.Count() > 1) f.LineV.Unload(static_cast<int16_t>(f.LineV.Count() - 1));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetCircuit32ExampleInstallation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quv::bench
