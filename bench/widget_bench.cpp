// The widget's repaints on the offscreen platform, over a circuit laid out by InitQuv from a
// simulation file of 32 nodes: one full repaint (live, with the glyphs, and not live with the
// stale look) beside the repaint of a blank widget of the same size (what any widget costs:
// filling the image) and beside a hand-written painter of the same picture (compact_peer.h),
// and one changed poll end to end (the file changed, the poll timer's tick reads it,
// DataChange refreshes the circuit view, the widget's coalesced repaint is flushed and
// painted).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

#include "bench_installation.h"
#include "compact_peer.h"
#include "figures.h"
#include "qt/qtuiloop.h"
#include "qt/quvdiagwidget.h"
#include "shell/quvdiagdisplay_p.h"

namespace {

using quv::bench::median;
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

// The compact view of the installation's 32 nodes, read once.
void layOut32(QuvDiagWidget& w, benchmark::State& state)
{
    w.InitQuv(true);
    tick(w);
    QCoreApplication::processEvents();
    if (w.display().form().QuvDiagNode.UBound() != 32) state.SkipWithError("the circuit was not laid out");
}

void fullRepaint32(benchmark::State& state, bool glyphs, bool stale = false)
{
    quv::bench::Installation inst;
    QuvDiagWidget w;
    w.setGlyphs(glyphs);
    layOut32(w, state);
    // Stopped, the picture is not live: every tile takes the stale look.
    if (stale) w.ResetQuv();
    QCoreApplication::processEvents();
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

// Seconds one render of w takes, over a batch of renders into img.
double renderTime(QWidget& w, QImage& img, int batch)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) {
        w.render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / batch;
}

// The full repaint of the compact view of 32 nodes beside the hand-written painter of the same
// picture, in interleaved batches (widget first, then peer first, in turn), so that both meet
// the same machine. The counters are the medians of the batches: widget_us and peer_us for one
// repaint, ratio of the two batch by batch; differentPixels says how far the two pictures
// differ (0: the peer draws exactly what the widget draws).
void BM_CompactRepaintVsPeer(benchmark::State& state)
{
    quv::bench::Installation inst;
    QuvDiagWidget w;
    layOut32(w, state);
    quv::bench::CompactPeer peer(w.display().form(), w);
    if (!peer.unsupported().empty()) state.SkipWithError(("the peer cannot draw " + peer.unsupported()).c_str());
    QImage mine(w.size(), QImage::Format_ARGB32_Premultiplied);
    QImage theirs(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&mine);
    peer.render(&theirs);
    int64_t different = 0;
    for (int y = 0; y < mine.height(); ++y)
        for (int x = 0; x < mine.width(); ++x) different += mine.pixel(x, y) != theirs.pixel(x, y);
    // A peer that draws another picture measures nothing.
    if (different > 0) state.SkipWithError(("the peer's picture differs from the widget's in " + std::to_string(different) + " pixels").c_str());
    constexpr int batch = 8;
    std::vector<double> widgetTimes, peerTimes, ratios;
    bool widgetFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (widgetFirst) {
            a = renderTime(w, mine, batch);
            b = renderTime(peer, theirs, batch);
        } else {
            b = renderTime(peer, theirs, batch);
            a = renderTime(w, mine, batch);
        }
        widgetFirst = !widgetFirst;
        widgetTimes.push_back(a);
        peerTimes.push_back(b);
        ratios.push_back(a / b);
    }
    state.counters["widget_us"] = median(widgetTimes) * 1e6;
    state.counters["peer_us"] = median(peerTimes) * 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["differentPixels"] = static_cast<double>(different);
}
BENCHMARK(BM_CompactRepaintVsPeer)->Unit(benchmark::kMicrosecond);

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
