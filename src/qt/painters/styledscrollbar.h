#pragma once
// A scroll bar drawn and hit-tested by the platform's style: the control's own scroll bars and
// the bars inside grids and trees share it.
#include <QRect>
#include <QStyle>

class QPainter;

namespace quv::qt {

class RenderContext;

struct BarModel {
    Qt::Orientation orientation = Qt::Vertical;
    int low = 0;    // the value at the top (left) end unless inverted
    int high = 0;
    int value = 0;
    int single = 1;
    int page = 1;
    bool inverted = false;  // the top (left) end is high
    bool enabled = true;
    bool focused = false;
};

void drawBar(QPainter& p, const BarModel& m, const QRect& r, const RenderContext& ctx);
QStyle::SubControl hitBar(const BarModel& m, const QRect& r, const QPoint& pos, const RenderContext& ctx);
// The thumb's rectangle, and the value for a thumb whose leading edge is at pos (pixels along
// the bar from its start).
QRect thumbRect(const BarModel& m, const QRect& r, const RenderContext& ctx);
int valueForThumbAt(const BarModel& m, const QRect& r, int pos, const RenderContext& ctx);
// The width of a vertical bar (height of a horizontal one) at the zoom.
int barExtent(const RenderContext& ctx);

}  // namespace quv::qt
