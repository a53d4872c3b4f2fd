// The widget's repaints on the offscreen platform, over a circuit laid out by InitQuv from a
// simulation file of 32 nodes: one full repaint (live, with the glyphs, and not live with the
// stale look) beside the repaint of a blank widget of the same size (what any widget costs:
// filling the image), and one changed poll end to end (the file changed, the poll timer's tick
// reads it, DataChange refreshes the circuit view, the widget's coalesced repaint is flushed
// and painted).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "bench_installation.h"
#include "qt/qtuiloop.h"
#include "qt/quvdiagwidget.h"
#include "shell/quvdiagdisplay_p.h"

namespace {

using quv::qt::QuvDiagWidget;

// A blank widget: fills what it is asked to paint.
class BlankWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int64_t paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void tick(QuvDiagWidget& w)
{
    QTimer* t = w.uiLoop().qtimer(w.display().form().Timer1);
    if (t) QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection);
}

void fullRepaint32(benchmark::State& state, bool glyphs, bool stale = false)
{
    quv::bench::Installation inst;
    QuvDiagWidget w;
    w.setGlyphs(glyphs);
    w.InitQuv(true);
    tick(w);
    // Stopped, the picture is not live: every tile takes the stale look.
    if (stale) w.ResetQuv();
    QCoreApplication::processEvents();
    if (w.display().form().QuvDiagNode.UBound() != 32) state.SkipWithError("the circuit was not laid out");
    if (w.isLive() == stale) state.SkipWithError(stale ? "the picture is still live" : "the picture is not live");
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        w.render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
void BM_WidgetFullRepaint32(benchmark::State& state) { fullRepaint32(state, false); }
BENCHMARK(BM_WidgetFullRepaint32)->Unit(benchmark::kMicrosecond);
// The same with every state shown by a glyph too.
void BM_WidgetFullRepaint32Glyphs(benchmark::State& state) { fullRepaint32(state, true); }
BENCHMARK(BM_WidgetFullRepaint32Glyphs)->Unit(benchmark::kMicrosecond);
// The same picture not live: every fill of every tile greyed and hatched.
void BM_WidgetFullRepaint32Stale(benchmark::State& state) { fullRepaint32(state, false, true); }
BENCHMARK(BM_WidgetFullRepaint32Stale)->Unit(benchmark::kMicrosecond);

void BM_BlankRepaint(benchmark::State& state)
{
    BlankWidget w;
    w.resize(QuvDiagWidget().sizeHint());
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        w.render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_BlankRepaint)->Unit(benchmark::kMicrosecond);

// The image of 32 ready nodes, or with node 5's first inputs open (not ready).
std::vector<int32_t> image(bool node5Open)
{
    std::vector<int32_t> v = quv::bench::image32();
    if (node5Open) {
        v[4 + 6 * 4 + 1] = 0xBF;
        v[4 + 6 * 4 + 2] = 0x00;
    }
    return v;
}

// One changed read: node 5 alternates between ready and not ready, so every poll finds a change.
void changedPollEndToEnd32(benchmark::State& state, bool glyphs)
{
    quv::bench::Installation inst;
    QuvDiagWidget w;
    w.setGlyphs(glyphs);
    w.show();
    w.InitQuv(true);
    tick(w);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    PaintCounter counter;
    w.installEventFilter(&counter);
    bool open = false;
    for (auto _ : state) {
        open = !open;
        inst.writeSimulation(image(open));
        tick(w);
        // The queued flush, then the repaint it asked for.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    w.removeEventFilter(&counter);
    state.counters["paints"] = static_cast<double>(counter.paints);
    state.counters["paintsPerPoll"] = static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
}
void BM_ChangedPollEndToEnd32(benchmark::State& state) { changedPollEndToEnd32(state, false); }
BENCHMARK(BM_ChangedPollEndToEnd32)->Unit(benchmark::kMicrosecond);
// With the glyphs on, a changed tile is repainted whole (its glyph reaches into its frame).
void BM_ChangedPollEndToEnd32Glyphs(benchmark::State& state) { changedPollEndToEnd32(state, true); }
BENCHMARK(BM_ChangedPollEndToEnd32Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
