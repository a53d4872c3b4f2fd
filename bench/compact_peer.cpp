/*
 * Turns a form into a flat list of drawing steps once and replays that list at each repaint. The
 * constructor takes over palette, style and size, then take walks the visible elements from the
 * root down and appends steps through add, each cut to or clipped by its containers where needed.
 * Fonts and images lie in vectors of their own, and a step holds an index into them. The order of
 * the list is the paint order, so a later step covers an earlier one. Whatever the steps cannot
 * show is noted in unsupported_ while the walk goes on.
 */
#include "compact_peer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>
#include <algorithm>
#include <cmath>

#include "control/displayform.h"
#include "elements/quvdiagnode.h"
#include "form/label.h"
#include "form/line.h"
#include "form/panel.h"
#include "form/picture.h"
#include "form/shape.h"
#include "qt/elementpainter.h"
#include "qt/formrenderer.h"
#include "qt/iconcache.h"
#include "qt/painters/textfit.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"

namespace quv::bench {

using qt::RenderContext;

CompactPeer::CompactPeer(const form::Form& form, const QWidget& like)
{
    // Style and size must be set before take runs: it reads style() for the render context and
    // rect() to drop what lies outside the widget.
    setPalette(like.palette());
    setStyle(like.style());
    resize(like.size());
    take(like.palette(), form);
}

// The form is read with the renderer's own placement, so that every edge rounds as the
// widget's does.
void CompactPeer::take(const QPalette& palette, const form::Form& form)
{
    // These helpers live only while the steps are made, so a step must keep values or copies,
    // never a pointer into them.
    const qt::PainterRegistry registry;
    const qt::FormRenderer renderer(registry);
    qt::IconCache icons;
    qt::ViewState views;
    const RenderContext ctx(1.0, palette, style(), icons, views);
    window_ = palette.color(QPalette::Window);
    const QRect widget = rect();
    const auto* display = dynamic_cast<const control::DisplayForm*>(&form);
    // Only the first reason is kept; later ones are dropped.
    const auto say = [this](const std::string& what) {
        if (unsupported_.empty()) unsupported_ = what;
    };
    // Callers cut the rectangle to the clip beforehand, so a fill needs no clip of its own, and
    // one cut away entirely leaves no step.
    const auto fill = [this](const QRect& r, const QColor& c) {
        if (!r.isEmpty()) add(Step::Fill, r).colour = c;
    };
    // A frame of width w inside r, as four fills.
    const auto frame = [&](const QRect& r, int w, const QColor& c, const QRect& clip) {
        // Caps the width at half the box, rounded up, so that opposite strips meet but never leave
        // it: for a box 5 wide and 9 high, w = 4 becomes 3 and the frame fills the box.
        w = std::min({w, (r.width() + 1) / 2, (r.height() + 1) / 2});
        fill(QRect(r.left(), r.top(), r.width(), w) & clip, c);
        fill(QRect(r.left(), r.bottom() - w + 1, r.width(), w) & clip, c);
        fill(QRect(r.left(), r.top(), w, r.height()) & clip, c);
        fill(QRect(r.right() - w + 1, r.top(), w, r.height()) & clip, c);
    };
    // An empty result means that no clip is needed: a reach of 10 to 19 inside a clip of 0 to 99
    // gives an empty rectangle, and paintEvent then leaves the clip alone.
    const auto clipFor = [](const QRect& reach, const QRect& clip) { return clip.contains(reach) ? QRect() : clip; };

    // The lambda gets itself as self, since it cannot name itself to recurse. The clip is what the
    // containers so far leave visible.
    const auto walk = [&](auto&& self, const form::Element& e, const QRect& clip) -> void {
        if (!e.Visible()) return;
        const std::string_view kind = e.kind();
        if (kind == "Timer") return;
        const QRect box = renderer.placement(e, ctx).box;
        const QRect extent = renderer.painterOf(e)->extent(e, renderer.placement(e, ctx), ctx);
        const auto* node = dynamic_cast<const elements::QuvDiagNode*>(&e);
        const int ring = ctx.scaled(1.5);
        // A marked tile paints two rings outside its box, so its reach grows by both before the
        // visibility test; otherwise a tile whose mark alone shows would be dropped.
        const int overhang = node && node->bMarked() ? 2 * ring : 0;
        const QRect reach = extent.adjusted(-overhang, -overhang, overhang, overhang) & clip;
        // An element that does not show is skipped with its children, and it is not tested for
        // being drawable either.
        if (reach.isEmpty() || !reach.intersects(widget)) return;

        if (kind == "UserControl" || kind == "PictureBox" || kind == "Frame") {
            const auto& panel = static_cast<const form::Panel&>(e);
            fill(box & clip, ctx.color(panel.BackColor()));
            if (panel.panelKind() == form::PanelKind::UserControl && panel.BorderStyle() == 1) {
                // drawRect with a one-pixel pen covers one pixel more than the rectangle's width
                // and height, so a box 10 wide needs a rectangle of 9.
                Step& s = add(Step::Outline, box.adjusted(0, 0, -1, -1));
                s.colour = ctx.color(form::sysWindowText);
                s.clip = clipFor(box, clip);
            }
            if (panel.panelKind() == form::PanelKind::PictureBox && panel.BorderStyle() == 1) add(Step::SunkenPanel, box).clip = clipFor(box, clip);
            if (panel.panelKind() == form::PanelKind::Frame) {
                if (!panel.Caption().empty()) say("a frame with a caption");
                // The outline starts half a text height down and still ends at the box's bottom: a
                // box from 20 to 69 with a font height of 15 gives top 27 and height 43.
                const int top = box.top() + QFontMetrics(ctx.defaultFont()).height() / 2;
                const QRect outline(box.left(), top, box.width(), box.bottom() - top + 1);
                add(Step::EtchedOutline, outline).clip = clipFor(outline, clip);
            }
        } else if (kind == "Label") {
            const auto& l = static_cast<const form::Label&>(e);
            if (l.BackStyle() == 1) fill(box & clip, ctx.color(l.BackColor()));
            if (l.BorderStyle() == 1) say("a label with a border");
            if (!l.Caption().empty()) {
                const QFont font = ctx.font(QString::fromStdString(l.FontName()), l.FontSize(), l.FontBold());
                const QString caption = QString::fromStdString(l.Caption());
                if (qt::wrapInto(font, caption, box.size()).cut) say("a label that does not fit");
                int flags = Qt::AlignTop | Qt::TextWordWrap;
                flags |= l.Alignment() == 1 ? Qt::AlignRight : l.Alignment() == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
                // The text's own bounds, not the label's box, decide whether the step needs a
                // clip.
                const QRect inked = QFontMetrics(font).boundingRect(box, flags, caption);
                fonts_.push_back(font);
                Step& s = add(Step::Text, box);
                s.colour = l.isEffectivelyEnabled() ? ctx.color(l.ForeColor()) : ctx.color(form::systemColor(0x11));
                s.font = static_cast<int>(fonts_.size()) - 1;
                s.flags = flags;
                s.text = caption;
                s.clip = clipFor(inked, box & clip);
            }
        } else if (kind == "Shape") {
            const auto& s = static_cast<const form::Shape&>(e);
            const bool square = s.shape() == form::ShapeKind::Square;
            if (s.shape() != form::ShapeKind::Rectangle && !square) say("a round shape");
            // The step fills the whole box, which matches a square only when both sides are equal.
            if (square && box.width() != box.height()) say("a square in a box that is not square");
            Step& step = add(Step::Shape, box);
            step.colour = s.FillStyle() == 0 ? ctx.color(s.FillColor()) : ctx.color(s.BackColor());
            if (s.BackStyle() != 1 && s.FillStyle() != 0) say("a transparent shape");
            step.border = ctx.color(s.BorderColor());
            step.borderWidth = s.BorderStyle() != 0 ? ctx.scaled(s.BorderWidth()) : 0;
            step.clip = clipFor(box, clip);
            const int bw = step.borderWidth;
            // The legend square is recognised by its address; for a form that is no DisplayForm,
            // display is null and the test fails.
            if (display && &e == &display->shpMarkedNode) {
                // The legend square of the marked node: its two rings inside the border.
                const QRect inside = box.adjusted(bw, bw, -bw, -bw);
                frame(inside, ring, Qt::white, clip);
                frame(inside.adjusted(ring, ring, -ring, -ring), ctx.scaled(1), Qt::black, clip);
            }
        } else if (kind == "Line") {
            const auto& l = static_cast<const form::Line&>(e);
            const QPointF o = renderer.placement(e, ctx).origin;
            const QPoint a(ctx.px(o.x() + l.X1()), ctx.px(o.y() + l.Y1()));
            const QPoint b(ctx.px(o.x() + l.X2()), ctx.px(o.y() + l.Y2()));
            const int w = ctx.scaled(l.BorderWidth());
            // The pixels above or left of the line's coordinate. A width of 3 covers -1 to +1, a
            // width of 4 covers -1 to +2, so the odd pixel goes below or to the right.
            const int lo = (w - 1) / 2;
            if (a.y() == b.y())
                fill(QRect(QPoint(std::min(a.x(), b.x()), a.y() - lo), QPoint(std::max(a.x(), b.x()), a.y() - lo + w - 1)) & clip,
                     ctx.color(l.BorderColor()));
            else if (a.x() == b.x())
                fill(QRect(QPoint(a.x() - lo, std::min(a.y(), b.y())), QPoint(a.x() - lo + w - 1, std::max(a.y(), b.y()))) & clip,
                     ctx.color(l.BorderColor()));
            else
                say("a slanting line");
        } else if (kind == "Picture") {
            const auto& pic = static_cast<const form::Picture&>(e);
            const QList<QImage> frames = pic.source().empty() ? QList<QImage>() : icons.frames(pic.source());
            if (!frames.isEmpty()) {
                // Without Stretch the picture keeps the first frame's size at the box's top left
                // corner, whatever the box measures.
                const QRect target = pic.Stretch() ? box : QRect(box.topLeft(), frames.front().size());
                const QImage& img = *qt::IconCache::nearest(frames, target.width());
                if (target.size() != img.size()) say("a scaled picture");
                const QRect shown = target & clip;
                if (!shown.isEmpty()) {
                    images_.push_back(img);
                    Step& step = add(Step::Icon, shown);
                    // The visible part in the image's own coordinates: a target at x = 100 cut off
                    // at 110 is read from x = 10.
                    step.source = shown.translated(-target.topLeft());
                    step.image = static_cast<int>(images_.size()) - 1;
                }
            }
        } else {
            say("a " + std::string(kind));
            return;
        }
        if (!e.children().empty()) {
            // Children are confined to the box as well as the clip, except under a Line, whose
            // children keep the clip it was given.
            const QRect inner = kind == "Line" ? clip : clip & box;
            for (const form::Element* c : e.paintOrder()) self(self, *c, inner);
        }
        // Comes after the children so that the mark lies on top of them. With a ring of 2, white
        // takes the two pixels next to the box and black the third and fourth, which is the
        // overhang of 4.
        if (overhang > 0) {
            // The mark round the marked tile, white along its edge and black outside that.
            frame(box.adjusted(-ring, -ring, ring, ring), ring, Qt::white, clip);
            frame(box.adjusted(-2 * ring, -2 * ring, 2 * ring, 2 * ring), ring, Qt::black, clip);
        }
    };
    const form::Element& root = form.root();
    walk(walk, root, renderer.placement(root, ctx).box);
}

CompactPeer::Step& CompactPeer::add(Step::Kind kind, const QRect& box)
{
    // The reference holds only until the next add, which may move the vector's contents; finish a
    // step before adding another.
    Step& s = steps_.emplace_back();
    s.kind = kind;
    s.box = box;
    return s;
}

void CompactPeer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The ground goes first, because the steps cover only what the elements paint.
    p.fillRect(rect(), window_);
    for (const Step& s : steps_) {
        if (!s.clip.isEmpty()) p.setClipRect(s.clip);
        switch (s.kind) {
        case Step::Fill: p.fillRect(s.box, s.colour); break;
        case Step::Outline:
            p.setPen(QPen(s.colour, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(s.box);
            break;
        case Step::SunkenPanel: qDrawWinPanel(&p, s.box, palette(), true); break;
        case Step::EtchedOutline: qDrawShadeRect(&p, s.box, palette(), true, 1, 0); break;
        case Step::Shape:
            p.fillRect(s.box, s.colour);
            if (s.borderWidth > 0) {
                // A pen is centred on its path, so the rectangle moves in by half the width to
                // keep the border inside the box: 1.5 for a width of 3. The miter join keeps the
                // corners square.
                QPen pen(s.border, s.borderWidth);
                pen.setJoinStyle(Qt::MiterJoin);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                const double in = s.borderWidth / 2.0;
                p.drawRect(QRectF(s.box).adjusted(in, in, -in, -in));
            }
            break;
        case Step::Icon: p.drawImage(s.box.topLeft(), images_[static_cast<std::size_t>(s.image)], s.source); break;
        case Step::Text:
            p.setFont(fonts_[static_cast<std::size_t>(s.font)]);
            p.setPen(s.colour);
            p.drawText(s.box, s.flags, s.text);
            break;
        }
        // All steps share one painter, so a clip left on would also cut the following steps that
        // set none.
        if (!s.clip.isEmpty()) p.setClipping(false);
    }
}

}  // namespace quv::bench
