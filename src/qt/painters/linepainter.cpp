// Lines: from (X1, Y1) to (X2, Y2) of the container, in the line's width (pixels at zoom 1).
// Horizontal and vertical lines are bands of whole pixels, filled without smoothing so that they
// stay crisp; slanting ones are smoothed.
#include <QPainter>
#include <algorithm>
#include <optional>

#include "form/line.h"
#include "qt/elementpainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class LinePainter : public SelfContainedPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Line&>(e);
        if (const std::optional<QRect> b = band(l, at, ctx)) {
            p.fillRect(*b, ctx.color(l.BorderColor()));
            return;
        }
        const auto [a, b] = ends(l, at, ctx);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(ctx.color(l.BorderColor()), ctx.scaled(l.BorderWidth()), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(a, b);
        p.restore();
    }

    bool paintCut(QPainter& p, const form::Element& e, const Placement& at, const QRect& visible, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Line&>(e);
        const std::optional<QRect> b = band(l, at, ctx);
        if (b) p.fillRect(*b & visible, ctx.color(l.BorderColor()));
        return b.has_value();
    }

    QRect extent(const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Line&>(e);
        if (const std::optional<QRect> b = band(l, at, ctx)) return *b;
        const auto [a, b] = ends(l, at, ctx);
        const int w = ctx.scaled(l.BorderWidth());
        return QRect(a, b).normalized().adjusted(-w, -w, w, w);
    }

    bool clipsChildren() const override { return false; }

private:
    static std::pair<QPoint, QPoint> ends(const form::Line& l, const Placement& at, const RenderContext& ctx)
    {
        const QPointF o = at.origin;
        return {QPoint(ctx.px(o.x() + l.X1()), ctx.px(o.y() + l.Y1())), QPoint(ctx.px(o.x() + l.X2()), ctx.px(o.y() + l.Y2()))};
    }

    // A horizontal or vertical line: the band of exactly w pixels centred on it.
    static std::optional<QRect> band(const form::Line& l, const Placement& at, const RenderContext& ctx)
    {
        const auto [a, b] = ends(l, at, ctx);
        if (a.y() != b.y() && a.x() != b.x()) return std::nullopt;
        const int w = ctx.scaled(l.BorderWidth());
        const int lo = (w - 1) / 2;
        return a.y() == b.y() ? QRect(QPoint(std::min(a.x(), b.x()), a.y() - lo), QPoint(std::max(a.x(), b.x()), a.y() - lo + w - 1))
                              : QRect(QPoint(a.x() - lo, std::min(a.y(), b.y())), QPoint(a.x() - lo + w - 1, std::max(a.y(), b.y())));
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeLinePainter() { return std::make_unique<LinePainter>(); }

}  // namespace quv::qt
