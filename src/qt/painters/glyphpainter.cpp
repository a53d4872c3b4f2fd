/*
 * Draws state glyphs over elements that are already painted. paintGlyphsOver is the entry for
 * tiles and legend squares: it reads the node's state or recognises the legend shape, picks a
 * glyph and a square for it, and hands both to paintGlyph, with paintMarkBrackets going first for
 * a marked one. Lamps take a separate path, where isActiveLamp only answers and paintActiveMarker
 * only draws. Nothing is stored between calls, and the routines that change the painter's settings
 * save and restore them.
 */
#include "qt/painters/glyphpainter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <vector>

#include "control/displayform.h"
#include "diagnosis/nodestates.h"
#include "elements/quvdiagnode.h"
#include "elements/quvdiagstate.h"
#include "qt/elementpainter.h"
#include "qt/rendercontext.h"
#include "support/text.h"

namespace quv::qt {

namespace {

// A stroke in black over a wider stroke in white: the white edge parts it from a dark colour,
// the black core from a light one.
void haloStroke(QPainter& p, const QPainterPath& path, double width)
{
    // The halo is half the core's width but at least one pixel on each side: a core of 3 gets 1.5
    // a side, a white stroke of 6 in all. White has to go first, or it would cover the core.
    const double halo = std::max(1.0, width * 0.5);
    p.strokePath(path, QPen(Qt::white, width + 2 * halo, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.strokePath(path, QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

// An enclosure: white inside, a black edge, a white rim outside the edge.
void badge(QPainter& p, const QPainterPath& outline, double edge)
{
    // A stroke is centred on its outline, so three edges of white reach 1.5 edges outward. The
    // black stroke covers the inner 0.5 of that, which leaves a rim one edge wide.
    p.strokePath(outline, QPen(Qt::white, edge * 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.fillPath(outline, Qt::white);
    p.strokePath(outline, QPen(Qt::black, edge, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

// The point at fractions of b, with (0, 0) its top left and (1, 1) its bottom right, so the glyph
// shapes scale with their box.
QPointF at(const QRectF& b, double fx, double fy) { return {b.left() + b.width() * fx, b.top() + b.height() * fy}; }

const elements::QuvDiagNode* asNode(const form::Element* e) { return dynamic_cast<const elements::QuvDiagNode*>(e); }

// The glyph of a legend square: the glyph of the tiles it describes; the marked node's square
// has the brackets too (and the ready glyph: its colour is the marked ready tile's).
struct LegendGlyph {
    Glyph glyph = Glyph::None;
    bool marked = false;
};

LegendGlyph legendGlyphOf(const form::Element& e)
{
    // Legend shapes are recognised by address as members of the display form, so a shape on
    // another form, or another shape on this one, gets no glyph.
    const auto* f = dynamic_cast<const control::DisplayForm*>(e.form());
    if (!f) return {};
    if (&e == &f->shpNodeReady) return {Glyph::Ready, false};
    if (&e == &f->shpNodeNotReady) return {Glyph::NotReady, false};
    if (&e == &f->shpNodeErrror) return {Glyph::Error, false};
    if (&e == &f->shpMarkedNode) return {Glyph::Ready, true};
    return {};
}

// The square a shape of the kinds Square and Circle is drawn in: the shorter side, centred.
QRectF squareIn(const QRectF& box)
{
    // A box of 40 by 20 gives a square of 20 that starts 10 from the left.
    const double side = std::min(box.width(), box.height());
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

}  // namespace

Glyph glyphOf(int16_t displayState)
{
    switch (displayState) {
    case kNodeReady: return Glyph::Ready;
    case kNodeNotReady: return Glyph::NotReady;
    case kNodeError:
    case kNodeNotReadyWithProtocol: return Glyph::Error;
    // A state without a case of its own still gets a glyph, so a tile is not left without one.
    default: return Glyph::Unknown;
    }
}

void paintGlyph(QPainter& p, Glyph g, const QRectF& box, const RenderContext& ctx)
{
    if (g == Glyph::None || box.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = box.width();
    // Line widths follow the box but have a floor, so that small glyphs stay legible: a box of 16
    // has an edge of 1.6, and the enclosures are drawn in the 12.8 left inside it.
    const double edge = std::max(1.0, s / 10.0);
    const QRectF in = box.adjusted(edge, edge, -edge, -edge);
    switch (g) {
    case Glyph::Ready: {
        QPainterPath tick;
        tick.moveTo(at(box, 0.18, 0.52));
        tick.lineTo(at(box, 0.42, 0.76));
        tick.lineTo(at(box, 0.84, 0.24));
        // The tick has no enclosure to part it from the state colour, so it needs the halo and is
        // laid out in the full box.
        haloStroke(p, tick, std::max(1.5, s * 0.16));
        break;
    }
    case Glyph::NotReady: {
        QPainterPath tri;
        tri.moveTo(at(in, 0.5, 0.0));
        tri.lineTo(at(in, 1.0, 1.0));
        tri.lineTo(at(in, 0.0, 1.0));
        tri.closeSubpath();
        badge(p, tri, edge);
        const double w = std::max(1.0, s * 0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(at(in, 0.5, 0.30) - QPointF(w / 2, 0), QSizeF(w, in.height() * 0.38)));
        p.drawRect(QRectF(at(in, 0.5, 0.76) - QPointF(w / 2, 0), QSizeF(w, std::max(1.0, in.height() * 0.14))));
        break;
    }
    case Glyph::Error: {
        QPainterPath circle;
        circle.addEllipse(in);
        badge(p, circle, edge);
        QPainterPath cross;
        cross.moveTo(at(in, 0.28, 0.28));
        cross.lineTo(at(in, 0.72, 0.72));
        // A second moveTo starts a new subpath; a lineTo here would join the two strokes of the
        // cross along the side.
        cross.moveTo(at(in, 0.72, 0.28));
        cross.lineTo(at(in, 0.28, 0.72));
        p.strokePath(cross, QPen(Qt::black, std::max(1.5, s * 0.14), Qt::SolidLine, Qt::FlatCap));
        break;
    }
    case Glyph::Unknown: {
        QPainterPath sq;
        sq.addRect(in);
        badge(p, sq, edge);
        QFont f = ctx.font(QStringLiteral("Arial"), 8, true);
        // The pixel size replaces the 8 passed above, so the mark follows the box and not the font
        // size. Qt refuses sizes below 1, hence the floor.
        f.setPixelSize(std::max(1, static_cast<int>(in.height() * 0.9)));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(in, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Glyph::None: break;
    }
    p.restore();
}

int markBracketArm(const QRect& box, const RenderContext& ctx)
{
    // A quarter of the shorter side, so that arms on the same side do not meet, with a floor that
    // keeps them visible on small tiles.
    return std::max(ctx.scaled(6), std::min(box.width(), box.height()) / 4);
}

void paintMarkBrackets(QPainter& p, const QRectF& box, const RenderContext& ctx)
{
    const double w = ctx.scaled(2);
    const double arm = markBracketArm(box.toAlignedRect(), ctx);
    // The black core runs one halo inside the box, so that the white halo stays inside too.
    const double in = 1 + w / 2;
    const QRectF r = box.adjusted(in, in, -in, -in);
    QPainterPath path;
    const std::array<QPointF, 4> corners = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    // The direction in which the outline leaves each corner, clockwise with y downward. The entry
    // before it is the direction of arrival, so going back along that one gives the other arm: at
    // the top left, prev is (0, -1), and c - prev * arm lies below the corner.
    const std::array<QPointF, 4> along = {QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1)};
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF c = corners[i];
        const QPointF next = along[i];
        const QPointF prev = along[(i + 3) % 4];
        path.moveTo(c - prev * arm);
        path.lineTo(c);
        path.lineTo(c + next * arm);
    }
    p.save();
    // The arms run level and upright, so without smoothing their edges stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.strokePath(path, QPen(Qt::white, w + 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.strokePath(path, QPen(Qt::black, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.restore();
}

void paintActiveMarker(QPainter& p, const QRect& box, const RenderContext& ctx)
{
    // The caption takes the lamp's top: the bar lies along its bottom, below a white line that
    // parts it from the lamp's colour.
    const int bar = std::max(ctx.scaled(2), box.height() / 5);
    // QRect's bottom is its last row, hence the + 1: a box with rows 0 to 19 and a bar of 4 gets
    // rows 16 to 19, with the white line on row 15.
    const QRect black(box.left(), box.bottom() - bar + 1, box.width(), bar);
    p.fillRect(black.adjusted(0, -1, 0, -bar), Qt::white);
    p.fillRect(black, Qt::black);
}

QRect nodeGlyphRect(const elements::QuvDiagNode& node, const Placement& at, const RenderContext& ctx)
{
    // The parts are placed relative to the node, so its own position is added to the origin before
    // pxRect turns the sum into pixels.
    const QPointF o = at.origin + QPointF(node.Left(), node.Top());
    const auto boxOf = [&](const form::Element& e) { return ctx.pxRect(o.x() + e.Left(), o.y() + e.Top(), e.Width(), e.Height()); };
    std::vector<QRect> parts;
    // Hidden parts do not limit the glyph. The state indicator counts as one box, whatever lamps
    // it holds.
    for (const form::Element* part : {static_cast<const form::Element*>(&node.icoViewIcon), static_cast<const form::Element*>(&node.Label1),
                                      static_cast<const form::Element*>(&node.Label2), static_cast<const form::Element*>(&node.stateIndicator())})
        if (part->Visible()) parts.push_back(boxOf(*part));
    const int inset = ctx.scaled(1);
    const QPoint corner = at.box.topLeft() + QPoint(inset, inset);
    // The search stops at this size even if a part is still in the way, so a crowded tile keeps a
    // readable glyph that may overlap. Otherwise the square shrinks pixel by pixel from its fixed
    // corner: with the corner at 1 and an icon beginning at 12 beside it, the side ends at 11.
    const int smallest = ctx.scaled(7);
    int side = ctx.scaled(16);
    const auto clear = [&](int s) {
        const QRect r(corner, QSize(s, s));
        return std::none_of(parts.begin(), parts.end(), [&](const QRect& c) { return c.intersects(r); });
    };
    while (side > smallest && !clear(side)) --side;
    return QRect(corner, QSize(side, side));
}

bool isActiveLamp(const form::Label& lamp)
{
    // The cast also yields null for a lamp without a parent, so the next line can follow the
    // parent pointer.
    if (lamp.index() < 1 || !dynamic_cast<const elements::QuvDiagState*>(lamp.parent())) return false;
    const auto* node = asNode(lamp.parent()->parent());
    if (!node) return false;
    const std::string key = toUpperAscii(lamp.Caption());
    const Collection<bool>& states = node->stateCollection();
    // Exists is asked first, so a caption the tile has handed no state for counts as inactive and
    // is not looked up.
    return states.Exists(key) && states.Item(key);
}

void paintGlyphsOver(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx)
{
    if (const auto* node = asNode(&e)) {
        // The brackets go first because the glyph shares the top-left corner and has to lie on top
        // of them.
        if (node->bMarked()) paintMarkBrackets(p, at.box, ctx);
        paintGlyph(p, glyphOf(node->iIsError), nodeGlyphRect(*node, at, ctx), ctx);
        return;
    }
    if (e.kind() != "Shape") return;
    const LegendGlyph legend = legendGlyphOf(e);
    if (legend.glyph == Glyph::None) return;
    const QRectF sq = squareIn(at.box);
    if (legend.marked) paintMarkBrackets(p, sq, ctx);
    // A marked square insets its glyph further, to leave room for the brackets.
    const double inset = legend.marked ? ctx.scaled(3) : ctx.scaled(1);
    paintGlyph(p, legend.glyph, sq.adjusted(inset, inset, -inset, -inset), ctx);
}

}  // namespace quv::qt
