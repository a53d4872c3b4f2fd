// The control's scroll bars: drawn by the platform's style from Min, Max, Value, SmallChange and
// LargeChange. The arrows and the trough are the model's gestures (userArrow, userTrough); the
// thumb follows the mouse on screen and the model hears the drag once, at the release
// (userThumbRelease). The focus shows on the bar's edge (focusframe.h).
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "form/form.h"
#include "form/scrollbar.h"
#include "qt/elementpainter.h"
#include "qt/painters/focusframe.h"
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
        if (ctx.focused == &e) paintFocusEdge(p, at.box, ctx.scaled(1), ctx);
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
        case QStyle::SC_ScrollBarAddLine: bar.userArrow(towardsHigh); return false;
        case QStyle::SC_ScrollBarSubLine: bar.userArrow(-towardsHigh); return false;
        case QStyle::SC_ScrollBarAddPage: bar.userTrough(towardsHigh); return false;
        case QStyle::SC_ScrollBarSubPage: bar.userTrough(-towardsHigh); return false;
        case QStyle::SC_ScrollBarSlider: {
            // Refused like the other gestures before the drag begins.
            f.requireUserReach(bar);
            const QRect thumb = thumbRect(m, at.box, ctx);
            const bool h = m.orientation == Qt::Horizontal;
            ctx.views().drag = {&bar, bar.Value(), h ? ev.pos.x() - thumb.left() : ev.pos.y() - thumb.top()};
            return true;
        }
        default: f.userClick(bar); return false;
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

    void release(form::Form&, form::Element& e, const PointerEvent&, const Placement&, const RenderContext& ctx) const override
    {
        ViewState::Drag& d = ctx.views().drag;
        if (d.bar != &e) return;
        auto& bar = static_cast<form::ScrollBar&>(e);
        // The thumb is drawn within the range, so its value is one the model accepts.
        const auto value = static_cast<int16_t>(std::clamp(d.value, static_cast<int>(std::min(bar.Min(), bar.Max())),
                                                           static_cast<int>(std::max(bar.Min(), bar.Max()))));
        d = {};
        bar.userThumbRelease(value);
    }

    // The wheel steps the bar by its SmallChange per notch, away from the user towards Min, as
    // the platform's bar does; like the platform's, it takes no focus.
    bool wheel(form::Form& f, form::Element& e, int steps, const Placement&, const RenderContext&) const override
    {
        auto& bar = static_cast<form::ScrollBar&>(e);
        f.requireUserReach(bar);
        for (int i = 0; i < std::abs(steps); ++i) bar.stepSmall(steps > 0 ? -1 : 1);
        return true;
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeScrollBarPainter() { return std::make_unique<ScrollBarPainter>(); }

}  // namespace quv::qt
