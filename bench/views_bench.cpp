// The detail views and the refresh after a changed read, on a display of 32 nodes whose driver
// answers from memory (pause stubbed out).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_installation.h"
#include "control/viewtype.h"
#include "diagnosis/quvglobal.h"
#include "elements/iconloader.h"
#include "form/manualuiloop.h"
#include "shell/quvdiagdisplay_p.h"

namespace quv::bench {
namespace {

class NoIcons : public elements::IconLoader {
public:
    bool load(const std::string&) override { return true; }
};

// Hands the model a driver the benchmark keeps, so that it can change the image.
class ProxyDriver : public platform::Driver {
public:
    explicit ProxyDriver(MemoryDriver& d) : d_(d) {}
    void QuvInit(int32_t& status) override { d_.QuvInit(status); }
    void QuvDeInit() override { d_.QuvDeInit(); }
    void QuvGetNodes(int32_t& count) override { d_.QuvGetNodes(count); }
    void QuvRead(int32_t* buffer, int32_t& count) override { d_.QuvRead(buffer, count); }

private:
    MemoryDriver& d_;
};

// A running display over 32 nodes with 32 node elements showing every state.
struct Display32 {
    Display32()
    {
        (void)installation();
        resetQuvGlobal();
        shell::DisplayServices s;
        s.circuit.makeDriver = [this] { return std::make_unique<ProxyDriver>(driver); };
        s.circuit.sleeper = &pause;
        s.icons = &icons;
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
        display->InitQuv(false);
        // The start lays the circuit out; its elements are taken as they are, others loaded.
        auto& nodes = display->form().QuvDiagNode;
        for (int16_t i = 1; i <= 32; ++i) {
            auto& n = nodes.Exists(i) ? nodes(i) : nodes.Load(i);
            n.setSLABEL1("Node " + std::to_string(i));
            n.setiNodeEntry("");
        }
        display->circuit()->iMarkedNode = 1;
    }
    // One tick that reads a changed image (one input byte of node 1 toggled).
    void changedTick()
    {
        variant ^= 1;
        driver.image = image32(variant);
        if (errors) {
            // The protocol after the 32 nodes: four communication errors, global 0 and 1.
            const std::size_t trailer = 4 + 32 * 6;
            driver.image[trailer + 1] = 0x0F;
            driver.image[trailer + 2] = 0x03;
        }
        loop.tick(display->form().Timer1);
    }

    MemoryDriver driver;
    NoPause pause;
    NoIcons icons;
    form::ManualUiLoop loop;
    std::unique_ptr<shell::QuvDiagDisplay> display;
    int variant = 0;
    bool errors = false;
};

void BM_ShowState32(benchmark::State& state)
{
    Display32 d;
    for (auto _ : state) d.display->ShowState();
}
BENCHMARK(BM_ShowState32);

void BM_ShowErr32(benchmark::State& state)
{
    Display32 d;
    // Eight pending errors: four communication, two global with their global 3 rows.
    QuvGlobal().ErrProt = {0, 0x0F, 0x03, 0, 0, 0, 0};
    for (auto _ : state) d.display->ShowErr();
}
BENCHMARK(BM_ShowErr32);

void BM_GetErrDescr(benchmark::State& state)
{
    Display32 d;
    const std::string texts[] = {"QuvDiagErrCom 4", "QuvDiagErrGlob 2", "QuvDiagErrQuer 5", "QuvDiagErr2CH 3", "QuvDiagErrNoError"};
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(d.display->circuit()->GetErrDescr(t));
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_GetErrDescr);

// A tick with a changed read and the refresh of one view type (the read alone: view type 1).
void BM_ChangedTick(benchmark::State& state)
{
    Display32 d;
    const auto view = static_cast<int16_t>(state.range(0));
    if (view == control::kViewState) d.display->ShowState();
    if (view == control::kViewError) {
        d.errors = true;
        d.changedTick();
        d.display->ShowErr();
    }
    d.display->setiViewType(view);
    for (auto _ : state) d.changedTick();
}
BENCHMARK(BM_ChangedTick)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("view");

}  // namespace
}  // namespace quv::bench
