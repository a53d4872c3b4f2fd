// Lines: from (X1, Y1) to (X2, Y2) of the container, in the line's width (pixels at zoom 1).
// Horizontal and vertical lines are drawn without smoothing so that they stay crisp.
#include <QPainter>
#include <algorithm>

#include "form/line.h"
#include "qt/elementpainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class LinePainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Line&>(e);
        const auto [a, b] = ends(l, at, ctx);
        const int w = ctx.scaled(l.BorderWidth());
        p.save();
        p.setRenderHint(QPainter::Antialiasing, a.x() != b.x() && a.y() != b.y());
        if (a.y() == b.y() || a.x() == b.x()) {
            // A band of exactly w pixels centred on the line.
            const int lo = (w - 1) / 2;
            QRect band = a.y() == b.y() ? QRect(QPoint(std::min(a.x(), b.x()), a.y() - lo), QPoint(std::max(a.x(), b.x()), a.y() - lo + w - 1))
                                        : QRect(QPoint(a.x() - lo, std::min(a.y(), b.y())), QPoint(a.x() - lo + w - 1, std::max(a.y(), b.y())));
            p.fillRect(band, ctx.color(l.BorderColor()));
        } else {
            p.setPen(QPen(ctx.color(l.BorderColor()), w, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(a, b);
        }
        p.restore();
    }

    QRect extent(const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Line&>(e);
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
};

}  // namespace

std::unique_ptr<ElementPainter> makeLinePainter() { return std::make_unique<LinePainter>(); }

}  // namespace quv::qt
