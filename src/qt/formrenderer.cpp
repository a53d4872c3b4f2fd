#include "qt/formrenderer.h"

#include <QPainter>
#include <optional>
#include <vector>

#include "form/form.h"
#include "qt/painters/firstoutpainter.h"
#include "qt/painters/glyphpainter.h"
#include "qt/painters/tilepainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

// The root's box is the widget's origin, wherever the model says the control lies.
QPointF absoluteOrigin(const form::Element& container)
{
    // The loop ends at the element without a parent, so the root adds nothing. For a frame at
    // (200, 100) inside a panel at (50, 30) on the root, the origin of the frame's contents is
    // (250, 130).
    QPointF o;
    for (const form::Element* c = &container; c && c->parent(); c = c->parent()) o += QPointF(c->Left(), c->Top());
    return o;
}

QRect boxAt(const form::Element& e, const QPointF& origin, const RenderContext& ctx)
{
    if (!e.parent()) return ctx.pxRect(0, 0, e.Width(), e.Height());
    return ctx.pxRect(origin.x() + e.Left(), origin.y() + e.Top(), e.Width(), e.Height());
}

}  // namespace

const ElementPainter* FormRenderer::painterOf(const form::Element& e) const { return painters_.find(e.kind()); }

Placement FormRenderer::placement(const form::Element& e, const RenderContext& ctx) const
{
    const QPointF origin = e.parent() ? absoluteOrigin(*e.parent()) : QPointF();
    return {origin, boxAt(e, origin, ctx)};
}

QRect FormRenderer::bounds(const form::Element& e, const RenderContext& ctx) const { return clippedExtent(e, 0, ctx); }

QRect FormRenderer::reach(const form::Element& e, const RenderContext& ctx) const { return clippedExtent(e, markOverhang(e, ctx), ctx); }

QRect FormRenderer::clippedExtent(const form::Element& e, int grow, const RenderContext& ctx) const
{
    if (!e.isShown()) return {};
    const ElementPainter* painter = painterOf(e);
    if (!painter) return {};
    QRect r = painter->extent(e, placement(e, ctx), ctx).adjusted(-grow, -grow, grow, grow);
    for (const form::Element* c = e.parent(); c && !r.isEmpty(); c = c->parent()) r &= placement(*c, ctx).box;
    return r;
}

// One paint of the form: the painter, what is exposed, who is told what was seen, and the
// painter's pen, brush and font as the paint began, which a painter that does not set its own
// state starts from.
struct FormRenderer::Pass {
    QPainter& p;
    const QRect& exposed;
    const std::function<void(const form::Element&, const QRect&)>& seen;
    const QPen pen;
    const QBrush brush;
    const QFont font;
};

void FormRenderer::paint(QPainter& p, const form::Form& form, const RenderContext& ctx, const QRect& exposed,
                         const std::function<void(const form::Element&, const QRect&)>& seen) const
{
    const form::Element& root = form.root();
    Pass pass{p, exposed, seen, p.pen(), p.brush(), p.font()};
    paintElement(pass, root, QPointF(), boxAt(root, QPointF(), ctx), ctx);
}

void FormRenderer::paintElement(Pass& pass, const form::Element& e, const QPointF& origin, const QRect& clip, const RenderContext& ctx) const
{
    QPainter& p = pass.p;
    if (!e.Visible()) return;
    const ElementPainter* painter = painterOf(e);
    if (!painter) return;
    const Placement at{origin, boxAt(e, origin, ctx)};
    const QRect extent = painter->extent(e, at, ctx);
    // A marked tile's mark lies round it: what it reaches is repainted with it.
    const int overhang = markOverhang(e, ctx);
    const QRect whole = extent.adjusted(-overhang, -overhang, overhang, overhang);
    const QRect reach = whole & clip;
    if (pass.seen) pass.seen(e, reach);
    if (reach.isEmpty() || !reach.intersects(pass.exposed)) {
        // Contents lie within the box, so none of them is in sight either; their bounds are
        // as they were when last seen.
        return;
    }
    // A tile and its parts share the stale look.
    std::optional<RenderContext> staleCtx;
    if (ctx.staleTiles && !ctx.stale && isTile(e)) {
        staleCtx.emplace(ctx);
        staleCtx->stale = true;
    }
    const RenderContext& own = staleCtx ? *staleCtx : ctx;
    // A self-contained painter inside its container needs neither a clip nor a saved state;
    // one that reaches past it is clipped and then unclipped, as it leaves no clip of its own.
    const auto* contained = dynamic_cast<const SelfContainedPainter*>(painter);
    const bool clipped = !clip.contains(whole);
    if (!contained) {
        p.save();
        p.setClipRect(clip);
        p.setPen(pass.pen);
        p.setBrush(pass.brush);
        p.setFont(pass.font);
        painter->paint(p, e, at, own);
        p.restore();
    } else if (!clipped) {
        painter->paint(p, e, at, own);
    } else if (!contained->paintCut(p, e, at, clip, own)) {
        p.setClipRect(clip);
        painter->paint(p, e, at, own);
        p.setClipping(false);
    }
    if (!e.children().empty()) {
        const QRect inner = painter->clipsChildren() ? (clip & at.box) : clip;
        const QPointF childOrigin = e.parent() ? origin + QPointF(e.Left(), e.Top()) : QPointF();
        e.forEachInPaintOrder([&](const form::Element& c) { paintElement(pass, c, childOrigin, inner, own); });
    }
    const bool firstOut = isFirstOutTile(e, ctx) || (!ctx.firstOutLine.isEmpty() && isFirstOutLinePanel(e));
    if (ctx.glyphs || isMarkedLegend(e) || firstOut) {
        // Over the element and its contents, within its own box; the glyphs and the first-out
        // mark stay as sharp on a stale tile as on a live one.
        p.save();
        p.setClipRect(clip & at.box);
        if (isMarkedLegend(e)) paintLegendMark(p, e, at, ctx);
        if (ctx.glyphs) paintGlyphsOver(p, e, at, ctx);
        if (firstOut) paintFirstOutOver(p, e, at, ctx);
        p.restore();
    }
    if (overhang > 0) {
        // Round the marked tile, on its container.
        if (clipped) p.setClipRect(clip);
        paintMarkAround(p, at.box, ctx);
        if (clipped) p.setClipping(false);
    }
}

form::Element* FormRenderer::hit(form::Form& form, const QPoint& pos, const RenderContext& ctx) const
{
    const auto find = [&](auto&& self, form::Element& e, const QPointF& origin, const QRect& clip) -> form::Element* {
        if (!e.Visible() || e.kind() == "Line" || !painterOf(e)) return nullptr;
        const QRect box = boxAt(e, origin, ctx) & clip;
        if (!box.contains(pos)) return nullptr;
        const QPointF childOrigin = e.parent() ? origin + QPointF(e.Left(), e.Top()) : QPointF();
        const std::vector<form::Element*> kids = e.paintOrder();
        // Reverse paint order tries the topmost child first, and box is passed on as the clip, so
        // a child is not hit where its container cuts it off.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (form::Element* h = self(self, **it, childOrigin, box)) return h;
        return &e;
    };
    form::Element& root = form.root();
    return find(find, root, QPointF(), boxAt(root, QPointF(), ctx));
}

}  // namespace quv::qt
