/*
 * Fills a style option from a BarModel and lets the platform's style draw the bar, name the part
 * under a point and place the thumb. Drawing, hit-testing and dragging agree because each builds
 * the same option from the same model and rectangle. Callers work in the coordinates of r, and
 * each function converts to and from the style's origin-based ones. No state is kept between
 * calls.
 */
#include "qt/painters/styledscrollbar.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

// Styles lay the parts of a scroll bar out from the origin of its rectangle, as a scroll bar
// widget has it: the option gets the size only, and callers translate.
QStyleOptionSlider option(const BarModel& m, const QRect& r, const RenderContext& ctx)
{
    QStyleOptionSlider o;
    o.rect = QRect(QPoint(0, 0), r.size());
    o.palette = ctx.palette();
    o.orientation = m.orientation;
    o.minimum = m.low;
    o.maximum = m.high;
    o.sliderPosition = m.value;
    o.sliderValue = m.value;
    o.singleStep = m.single;
    o.pageStep = m.page;
    o.upsideDown = m.inverted;
    o.subControls = QStyle::SC_All;
    o.state = m.enabled ? QStyle::State_Enabled : QStyle::State_None;
    if (m.orientation == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
    if (m.focused) o.state |= QStyle::State_HasFocus;
    return o;
}

}  // namespace

int barExtent(const RenderContext& ctx) { return ctx.scaled(16); }

void drawBar(QPainter& p, const BarModel& m, const QRect& r, const RenderContext& ctx)
{
    const QStyleOptionSlider o = option(m, r, ctx);
    p.save();
    // The option's rectangle starts at (0, 0), so the painter is moved to r; restore() undoes the
    // shift for the caller.
    p.translate(r.topLeft());
    ctx.style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &p);
    p.restore();
}

QStyle::SubControl hitBar(const BarModel& m, const QRect& r, const QPoint& pos, const RenderContext& ctx)
{
    const QStyleOptionSlider o = option(m, r, ctx);
    return ctx.style()->hitTestComplexControl(QStyle::CC_ScrollBar, &o, pos - r.topLeft());
}

QRect thumbRect(const BarModel& m, const QRect& r, const RenderContext& ctx)
{
    const QStyleOptionSlider o = option(m, r, ctx);
    return ctx.style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider).translated(r.topLeft());
}

int valueForThumbAt(const BarModel& m, const QRect& r, int pos, const RenderContext& ctx)
{
    const QStyleOptionSlider o = option(m, r, ctx);
    const QRect groove = ctx.style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarGroove).translated(r.topLeft());
    const QRect thumb = thumbRect(m, r, ctx);
    const bool h = m.orientation == Qt::Horizontal;
    const int start = h ? groove.left() : groove.top();
    // The thumb's leading edge can travel the groove less the thumb's own length. With a groove of
    // 168, a thumb of 40 and a range of 0 to 64, span is 128, so an edge 32 pixels into the groove
    // gives 16, or 48 when inverted.
    const int span = (h ? groove.width() - thumb.width() : groove.height() - thumb.height());
    // Positions before the groove or past the span yield the end values, so a drag beyond the bar
    // stays in range. A thumb that fills the groove has a span of 0 and gives the value of the
    // starting end.
    return QStyle::sliderValueFromPosition(m.low, m.high, pos - start, std::max(span, 0), m.inverted);
}

}  // namespace quv::qt
