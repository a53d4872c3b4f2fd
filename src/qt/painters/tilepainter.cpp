#include "qt/painters/tilepainter.h"

#include <QPainter>
#include <algorithm>

#include "control/displayform.h"
#include "elements/quvdiagnode.h"
#include "form/shape.h"
#include "qt/elementpainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

// The wash: 60 % neutral grey over the live colour, so that no state colour survives it and
// each still shows its hue.
constexpr int kWashGrey = 128;
constexpr double kWash = 0.6;
const QColor kStaleHatch(48, 48, 48, 150);

// A frame of width w inside r, in whole pixels.
void frame(QPainter& p, const QRect& r, int w, const QColor& c)
{
    if (r.width() <= 0 || r.height() <= 0) return;
    w = std::min({w, (r.width() + 1) / 2, (r.height() + 1) / 2});
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
    p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
}

const elements::QuvDiagNode* asNode(const form::Element& e)
{
    return e.kind() == "UserControl" ? dynamic_cast<const elements::QuvDiagNode*>(&e) : nullptr;
}

int washed(int v) { return static_cast<int>(v * (1 - kWash) + kWashGrey * kWash + 0.5); }

}  // namespace

bool isTile(const form::Element& e) { return asNode(e) != nullptr; }

int markRingWidth(const RenderContext& ctx) { return ctx.scaled(1.5); }

int markOverhang(const form::Element& e, const RenderContext& ctx)
{
    const elements::QuvDiagNode* node = asNode(e);
    return node && node->bMarked() ? 2 * markRingWidth(ctx) : 0;
}

void paintMarkAround(QPainter& p, const QRect& box, const RenderContext& ctx)
{
    const int w = markRingWidth(ctx);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    frame(p, box.adjusted(-w, -w, w, w), w, Qt::white);
    frame(p, box.adjusted(-2 * w, -2 * w, 2 * w, 2 * w), w, Qt::black);
    p.restore();
}

bool isMarkedLegend(const form::Element& e)
{
    if (e.kind() != "Shape") return false;
    const auto* f = dynamic_cast<const control::DisplayForm*>(e.form());
    return f && &e == &f->shpMarkedNode;
}

void paintLegendMark(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx)
{
    const auto& s = static_cast<const form::Shape&>(e);
    // The square is the shorter side of the box, centred, as the shape painter draws it.
    const QRect& box = at.box;
    const int side = std::min(box.width(), box.height());
    const int bw = s.BorderStyle() != 0 ? ctx.scaled(s.BorderWidth()) : 0;
    const QRect inside = QRect(box.center().x() + 1 - side / 2, box.center().y() + 1 - side / 2, side, side).adjusted(bw, bw, -bw, -bw);
    const int w = markRingWidth(ctx);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    frame(p, inside, w, Qt::white);
    frame(p, inside.adjusted(w, w, -w, -w), ctx.scaled(1), Qt::black);
    p.restore();
}

QColor staleColour(const QColor& c) { return QColor(washed(c.red()), washed(c.green()), washed(c.blue())); }

void hatchStale(QPainter& p, const QRect& r, const RenderContext& ctx)
{
    if (r.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(r, Qt::IntersectClip);
    p.setPen(QPen(kStaleHatch, ctx.scaled(1), Qt::SolidLine, Qt::FlatCap));
    // The lines x + y = k * step, whatever is filled: neighbouring fills continue each other's
    // lines. The step scales with the zoom, so the hatch looks the same at every size.
    const int step = ctx.scaled(8);
    const int first = (r.left() + r.top()) / step * step;
    for (int k = first; k <= r.right() + r.bottom() + step; k += step)
        p.drawLine(QPoint(k - r.bottom() - 1, r.bottom() + 1), QPoint(k - r.top() + 1, r.top() - 1));
    p.restore();
}

void fillBackground(QPainter& p, const QRect& r, const QColor& c, const RenderContext& ctx)
{
    if (!ctx.stale) {
        p.fillRect(r, c);
        return;
    }
    p.fillRect(r, staleColour(c));
    hatchStale(p, r, ctx);
}

}  // namespace quv::qt
