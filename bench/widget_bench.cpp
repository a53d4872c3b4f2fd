// The widget's repaints on the offscreen platform: one full repaint of the circuit view with
// node elements and lines, beside the repaint of a blank widget of the same size (what any
// widget costs: filling the image), and the repaint of one changed node element alone.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <string>

#include "control/displaycontext.h"
#include "qt/quvdiagwidget.h"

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

// Six node elements in a row with the lines between them, one marked, states mixed.
void placeNodes(QuvDiagWidget& w, int16_t count)
{
    auto& f = w.display().form();
    for (int16_t i = 1; i <= count; ++i) {
        auto& n = f.QuvDiagNode.Load(i);
        n.setLeft(200 + ((i - 1) % 4) * 1900.0);
        n.setTop(400 + ((i - 1) / 4) * 2400.0);
        n.iOKColor = 0x00FF00;
        n.iNRColor = 0x00FFFF;
        n.setiErrColor(0x0000FF);
        n.iIsError = static_cast<int16_t>(i % 3);
        n.setiSize(1);
        n.setSLABEL1("Node " + std::to_string(i));
        n.setSLABEL2("Door " + std::to_string(i));
        n.setbMarked(i == 1);
        n.setVisible(true);
        auto& l = f.LineH.Load(i);
        l.setPoints(n.Left(), n.Top() + 465, n.Left() + 1900, n.Top() + 465);
        l.setVisible(true);
    }
}

void BM_WidgetFullRepaint(benchmark::State& state)
{
    QuvDiagWidget w;
    placeNodes(w, static_cast<int16_t>(state.range(0)));
    QCoreApplication::processEvents();
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        w.render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_WidgetFullRepaint)->Arg(0)->Arg(6)->Unit(benchmark::kMicrosecond);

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

// A poll recolours one node: the repaint covers that element only.
void BM_WidgetNodeRepaint(benchmark::State& state)
{
    QuvDiagWidget w;
    placeNodes(w, 6);
    QCoreApplication::processEvents();
    auto& n = w.display().form().QuvDiagNode(3);
    const QRegion dirty(w.elementRect(n));
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&img);
    bool flip = false;
    for (auto _ : state) {
        n.RefreshNode((flip = !flip) ? 0x0000FF : 0x00FFFF);
        w.render(&img, dirty.boundingRect().topLeft(), dirty);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_WidgetNodeRepaint)->Unit(benchmark::kMicrosecond);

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
