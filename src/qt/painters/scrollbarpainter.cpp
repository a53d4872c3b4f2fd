// The control's scroll bars: drawn by the platform's style from Min, Max, Value, SmallChange and
// LargeChange. The arrows and the trough step the model's value at once; the thumb follows the
// mouse on screen and the value is set once, on release.
#include <QPainter>
#include <algorithm>

#include "form/scrollbar.h"
#include "qt/elementpainter.h"
#include "qt/gestures.h"
#include "qt/painters/styledscrollbar.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"

namespace quv::qt {

namespace {

BarModel modelOf(const form::ScrollBar& b, const RenderContext& ctx)
{
    BarModel m;
    m.orientation = b.orientation() == form::Orientation::Horizontal ? Qt::Horizontal : Qt::Vertical;
    m.low = std::min(b.Min(), b.Max());
    m.high = std::max(b.Min(), b.Max());
    m.inverted = b.Min() > b.Max();
    const ViewState::Drag& d = ctx.views().drag;
    m.value = d.bar == &b ? d.value : b.Value();
    m.single = b.SmallChange();
    m.page = b.LargeChange();
    m.enabled = b.isEffectivelyEnabled();
    m.focused = ctx.focused == &b;
    return m;
}

class ScrollBarPainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        drawBar(p, modelOf(static_cast<const form::ScrollBar&>(e), ctx), at.box, ctx);
    }

    bool press(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        auto& bar = static_cast<form::ScrollBar&>(e);
        if (!ev.leftButton) return false;
        const BarModel m = modelOf(bar, ctx);
        // Min is drawn at the top (left) end, Max at the other, even when Min is the larger:
        // the bottom (right) arrow and trough step towards Max.
        const int towardsHigh = 1;
        switch (hitBar(m, at.box, ev.pos, ctx)) {
        case QStyle::SC_ScrollBarAddLine: gestures::scrollArrow(f, bar, towardsHigh); return false;
        case QStyle::SC_ScrollBarSubLine: gestures::scrollArrow(f, bar, -towardsHigh); return false;
        case QStyle::SC_ScrollBarAddPage: gestures::scrollTrough(f, bar, towardsHigh); return false;
        case QStyle::SC_ScrollBarSubPage: gestures::scrollTrough(f, bar, -towardsHigh); return false;
        case QStyle::SC_ScrollBarSlider: {
            const QRect thumb = thumbRect(m, at.box, ctx);
            const bool h = m.orientation == Qt::Horizontal;
            ctx.views().drag = {&bar, bar.Value(), h ? ev.pos.x() - thumb.left() : ev.pos.y() - thumb.top()};
            return true;
        }
        default: return false;
        }
    }

    void move(form::Form&, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        ViewState::Drag& d = ctx.views().drag;
        if (d.bar != &e) return;
        const BarModel m = modelOf(static_cast<const form::ScrollBar&>(e), ctx);
        const bool h = m.orientation == Qt::Horizontal;
        d.value = valueForThumbAt(m, at.box, (h ? ev.pos.x() : ev.pos.y()) - d.grab, ctx);
    }

    void release(form::Form& f, form::Element& e, const PointerEvent&, const Placement&, const RenderContext& ctx) const override
    {
        ViewState::Drag& d = ctx.views().drag;
        if (d.bar != &e) return;
        const auto value = static_cast<int16_t>(d.value);
        d = {};
        gestures::scrollThumbReleased(f, static_cast<form::ScrollBar&>(e), value);
    }

    bool wheel(form::Form&, form::Element& e, int steps, const Placement&, const RenderContext&) const override
    {
        gestures::scrollWheel(static_cast<form::ScrollBar&>(e), steps);
        return true;
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeScrollBarPainter() { return std::make_unique<ScrollBarPainter>(); }

}  // namespace quv::qt
