// Shapes: rectangle, square, oval, circle and the rounded ones; the inside in BackColor when
// opaque (then FillColor when FillStyle is solid), the border inside the box in its width.
// Within a stale tile the inside takes the stale look (tilepainter.h); the border stays.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "form/shape.h"
#include "qt/elementpainter.h"
#include "qt/painters/tilepainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

using form::ShapeKind;

class ShapePainter : public SelfContainedPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& s = static_cast<const form::Shape&>(e);
        QRectF r = at.box;
        const ShapeKind k = s.shape();
        // Squares and circles take the shorter side, centred in the box.
        if (k == ShapeKind::Square || k == ShapeKind::Circle || k == ShapeKind::RoundedSquare) {
            const double side = std::min(r.width(), r.height());
            r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        }
        const bool border = s.BorderStyle() != 0;
        const int bw = border ? ctx.scaled(s.BorderWidth()) : 0;
        const bool round = k == ShapeKind::Oval || k == ShapeKind::Circle;
        const bool rounded = k == ShapeKind::RoundedRectangle || k == ShapeKind::RoundedSquare;
        const bool smooth = round || rounded;
        const bool wasSmooth = p.testRenderHint(QPainter::Antialiasing);
        if (smooth != wasSmooth) p.setRenderHint(QPainter::Antialiasing, smooth);
        // A rectangle on whole pixels is filled as a rectangle: the same pixels, without the
        // rasteriser.
        const bool whole = !smooth && r == QRectF(r.toRect());
        const auto fill = [&](const QColor& c) {
            const QColor shown = ctx.stale ? staleColour(c) : c;
            if (whole) {
                p.fillRect(r.toRect(), shown);
                return;
            }
            p.setPen(Qt::NoPen);
            p.setBrush(shown);
            draw(p, r, round, rounded, ctx);
        };
        if (s.BackStyle() == 1) fill(ctx.color(s.BackColor()));
        if (s.FillStyle() == 0) fill(ctx.color(s.FillColor()));
        if (ctx.stale && (s.BackStyle() == 1 || s.FillStyle() == 0)) {
            p.save();
            QPainterPath inside;
            if (round) inside.addEllipse(r);
            else if (rounded) inside.addRoundedRect(r, ctx.scaled(6), ctx.scaled(6));
            else inside.addRect(r);
            p.setClipPath(inside, Qt::IntersectClip);
            hatchStale(p, r.toAlignedRect(), ctx);
            p.restore();
        }
        if (border) {
            QPen pen(ctx.color(s.BorderColor()), bw);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The pen runs inside the box, as the border of a shape is drawn.
            const double in = bw / 2.0;
            draw(p, r.adjusted(in, in, -in, -in), round, rounded, ctx);
        }
        if (smooth != wasSmooth) p.setRenderHint(QPainter::Antialiasing, wasSmooth);
    }

private:
    static void draw(QPainter& p, const QRectF& r, bool round, bool rounded, const RenderContext& ctx)
    {
        if (round) p.drawEllipse(r);
        else if (rounded) p.drawRoundedRect(r, ctx.scaled(6), ctx.scaled(6));
        else p.drawRect(r);
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeShapePainter() { return std::make_unique<ShapePainter>(); }

}  // namespace quv::qt
