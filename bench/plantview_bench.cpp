// The plant view's painting at 1,000 tiles, beside a plain painter that draws only the tiles
// in the painted area, each with its fill, frame and four texts elided beforehand (the least a
// painter of that look can do per frame):
//   - the view's area in sight exposed (a window uncovered, a scroll);
//   - one cell's state changed, through the event loop: the view is handed the plant with one
//     tile's text changed and repaints what it marks; the plain painter draws that one tile.
// Counters: the view's time over the plain painter's, measured in turn in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "plant_bench.h"
#include "plantboard.h"
#include "plantview.h"

namespace quv::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kTiles = 1000;
constexpr int kTileWidth = 250, kTileHeight = 104, kGap = 8;
const QSize kSight(1040, 900);  // about the plant window's view on a 1280 x 1024 screen

std::vector<host::PlantTile> plant(int changedTile = -1, int round = 0)
{
    std::vector<host::PlantTile> tiles;
    for (int i = 0; i < kTiles; ++i) {
        host::PlantTile t;
        t.cell = "hall" + std::to_string(i / 100) + "-cell" + std::to_string(i);
        t.tone = static_cast<host::TileTone>(i % 4);
        t.headline = i % 4 == 3 ? "NOT LIVE" : "Not ready";
        t.detail = i % 4 == 3 ? "no good read for 3 s since the driver stopped answering" : "3/32 nodes not ready";
        t.lastState = "last state 12:00:" + std::to_string(10 + (i == changedTile ? round % 50 : 0));
        tiles.push_back(std::move(t));
    }
    return tiles;
}

// The least a painter of the tiles' look does: fill, frame and four texts, elided once.
class PlainTilePainter {
public:
    explicit PlainTilePainter(const std::vector<host::PlantTile>& tiles, const QFont& font) : font_(font), big_(font)
    {
        big_.setBold(true);
        big_.setPointSizeF(font.pointSizeF() * 1.25);
        const QFontMetrics fb(big_), fn(font_);
        const int w = kTileWidth - 24;
        for (const auto& t : tiles)
            texts_.push_back({fb.elidedText(QString::fromStdString(t.cell), Qt::ElideRight, w),
                              fb.elidedText(QString::fromStdString(t.headline), Qt::ElideRight, w),
                              fn.elidedText(QString::fromStdString(t.detail), Qt::ElideRight, w),
                              fn.elidedText(QString::fromStdString(t.lastState), Qt::ElideRight, w)});
    }
    QRect tileRect(int i, int columns) const
    {
        return {kGap + (i % columns) * (kTileWidth + kGap), kGap + (i / columns) * (kTileHeight + kGap), kTileWidth, kTileHeight};
    }
    void paint(QPainter& p, const QRect& area, int columns)
    {
        const int bigH = QFontMetrics(big_).height(), smallH = QFontMetrics(font_).height();
        for (int i = 0; i < static_cast<int>(texts_.size()); ++i) {
            const QRect r = tileRect(i, columns);
            if (!r.intersects(area)) continue;
            p.fillRect(r, QColor(240, 200, 0));
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.drawRect(r.adjusted(2, 2, -3, -3));
            p.setPen(Qt::black);
            const QRect text = r.adjusted(12, 10, -12, -8);
            const auto& t = texts_[static_cast<std::size_t>(i)];
            int y = text.top();
            p.setFont(big_);
            p.drawText(QRect(text.left(), y, text.width(), bigH), Qt::AlignLeft | Qt::AlignVCenter, t[0]);
            y += bigH + 2;
            p.drawText(QRect(text.left(), y, text.width(), bigH), Qt::AlignLeft | Qt::AlignVCenter, t[1]);
            y += bigH + 2;
            p.setFont(font_);
            p.drawText(QRect(text.left(), y, text.width(), smallH), Qt::AlignLeft | Qt::AlignVCenter, t[2]);
            y += smallH;
            p.drawText(QRect(text.left(), y, text.width(), smallH), Qt::AlignLeft | Qt::AlignVCenter, t[3]);
        }
    }

private:
    QFont font_, big_;
    std::vector<std::array<QString, 4>> texts_;
};

double secondsOf(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// The view's area in sight painted, the view and the plain painter in turn.
void BM_PlantViewExposeInSight(benchmark::State& state)
{
    host::PlantView view;
    view.setTiles(plant());
    view.resize(kSight.width(), view.heightForWidth(kSight.width()));
    PlainTilePainter plain(view.tiles(), view.font());
    QImage image(kSight, QImage::Format_ARGB32_Premultiplied);
    const QRegion sight(QRect(QPoint(0, 0), kSight));
    const int columns = (kSight.width() - kGap) / (kTileWidth + kGap);
    double viewSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        view.render(&image, QPoint(), sight);
        const double took = secondsOf(SteadyClock::now() - t0);
        viewSeconds += took;
        t0 = SteadyClock::now();
        {
            QPainter p(&image);
            p.fillRect(image.rect(), view.palette().window());
            plain.paint(p, sight.boundingRect(), columns);
        }
        plainSeconds += secondsOf(SteadyClock::now() - t0);
        state.SetIterationTime(took);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["view_us"] = 1e6 * viewSeconds / n;
    state.counters["plain_us"] = 1e6 * plainSeconds / n;
    state.counters["view_vs_plain"] = viewSeconds / plainSeconds;
}

// One cell's state changed: the view, shown in a scroll area as the plant window shows it, is
// handed the plant and repaints through the event loop; the plain painter draws that tile.
void BM_PlantViewOneCellChanged(benchmark::State& state)
{
    QScrollArea area;
    auto* view = new host::PlantView;
    area.setWidgetResizable(true);
    area.setWidget(view);
    area.resize(kSight + QSize(40, 0));
    view->setTiles(plant());
    area.show();
    QApplication::processEvents();
    PlainTilePainter plain(view->tiles(), view->font());
    const int columns = (view->width() - kGap) / (kTileWidth + kGap);
    QImage image(kSight, QImage::Format_ARGB32_Premultiplied);
    // A tile in sight: the second row's second.
    const int changed = columns + 1;
    int round = 0;
    double viewSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        std::vector<host::PlantTile> next = plant(changed, ++round);
        auto t0 = SteadyClock::now();
        view->setTiles(std::move(next));
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const double took = secondsOf(SteadyClock::now() - t0);
        viewSeconds += took;
        t0 = SteadyClock::now();
        {
            QPainter p(&image);
            plain.paint(p, plain.tileRect(changed, columns), columns);
        }
        plainSeconds += secondsOf(SteadyClock::now() - t0);
        state.SetIterationTime(took);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["view_us"] = 1e6 * viewSeconds / n;
    state.counters["plain_us"] = 1e6 * plainSeconds / n;
    state.counters["view_vs_plain"] = viewSeconds / plainSeconds;
}

}  // namespace

void registerPlantViewBenchmarks()
{
    benchmark::RegisterBenchmark("BM_PlantViewExposeInSight", BM_PlantViewExposeInSight)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PlantViewOneCellChanged", BM_PlantViewOneCellChanged)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace quv::bench
