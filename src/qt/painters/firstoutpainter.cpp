/*
 * Draws the first-out on top of elements that are already painted. paintFirstOutOver() picks by
 * element: a tile found in the context's firstOut gets the mark in its corner, the detail panel
 * gets the same mark followed by the context's text. Where each lies is worked out apart from the
 * drawing, from the placement handed in.
 */
#include "qt/painters/firstoutpainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "control/displayform.h"
#include "elements/quvdiagnode.h"
#include "qt/elementpainter.h"
#include "qt/painters/textfit.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

// The line's place on the detail panel, in twips: below lblStateRobot and lblStateNodeNr.
constexpr double kLineLeft = 150, kLineTop = 3700, kLineWidth = 3800, kLineHeight = 255;

// Null for every other element, so callers must test the result; the cast also rejects a
// UserControl of another class.
const elements::QuvDiagNode* asNode(const form::Element& e)
{
    return e.kind() == "UserControl" ? dynamic_cast<const elements::QuvDiagNode*>(&e) : nullptr;
}

}  // namespace

bool isFirstOutTile(const form::Element& e, const RenderContext& ctx)
{
    if (!ctx.firstOut || ctx.firstOut->empty()) return false;
    const elements::QuvDiagNode* node = asNode(e);
    // The binary search needs firstOut sorted in ascending order; an index below 1 never matches.
    return node && node->index() >= 1 && std::binary_search(ctx.firstOut->begin(), ctx.firstOut->end(), node->index());
}

QRect firstOutMarkRect(const QRect& tileBox, const RenderContext& ctx)
{
    // If scaled() gives 1 and 16, a tile 30 wide at x 0 has side min(16, 10) = 10 and left edge 29
    // + 1 - 1 - 10 = 19, so the mark covers 19 to 28 and leaves column 29 free.
    const int inset = ctx.scaled(1);
    const int side = std::min(ctx.scaled(16), tileBox.width() / 3);
    return QRect(tileBox.right() + 1 - inset - side, tileBox.top() + inset, side, side);
}

void paintFirstOutMark(QPainter& p, const QRect& box, const RenderContext& ctx)
{
    if (box.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // White rim, black square: the rim parts it from a dark tile, the black from a light one.
    const int rim = std::max(1, box.width() / 10);
    p.fillRect(box, Qt::white);
    p.fillRect(box.adjusted(rim, rim, -rim, -rim), Qt::black);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont f = ctx.font(QStringLiteral("Arial"), 8, true);
    // The pixel size replaces the 8 points, so that the figure follows the box: 16 high with a rim
    // of 1 gives 14 * 0.85, cut to 11. It is kept at 1 or more because Qt refuses a pixel size of
    // zero.
    f.setPixelSize(std::max(1, static_cast<int>((box.height() - 2 * rim) * 0.85)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box.adjusted(rim, rim, -rim, -rim), Qt::AlignCenter, QStringLiteral("1"));
    p.restore();
}

bool isFirstOutLinePanel(const form::Element& e)
{
    if (e.kind() != "PictureBox") return false;
    const auto* f = dynamic_cast<const control::DisplayForm*>(e.form());
    // Compared by address, so other picture boxes on the same form do not count.
    return f && &e == &f->Picture2;
}

QRect firstOutLineRect(const form::Element& panel, const Placement& at, const RenderContext& ctx)
{
    // All in twips until pxRect(): the origin is that of the panel's container, hence the panel's
    // own Left and Top are added.
    return ctx.pxRect(at.origin.x() + panel.Left() + kLineLeft, at.origin.y() + panel.Top() + kLineTop, kLineWidth, kLineHeight);
}

void paintFirstOutLine(QPainter& p, const form::Element& panel, const Placement& at, const RenderContext& ctx)
{
    if (ctx.firstOutLine.isEmpty()) return;
    const QRect line = firstOutLineRect(panel, at, ctx);
    const QRect mark(line.topLeft(), QSize(line.height(), line.height()));
    paintFirstOutMark(p, mark, ctx);
    const QRect text = line.adjusted(mark.width() + ctx.scaled(4), 0, 0, 0);
    const QFont font = ctx.font(QStringLiteral("Arial"), 8.25, true);
    p.save();
    p.setFont(font);
    p.setPen(ctx.color(form::sysWindowText));
    // Intersecting keeps the clip already set by the caller in force.
    p.setClipRect(line, Qt::IntersectClip);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elidedLine(QFontMetrics(font), ctx.firstOutLine, text.width()));
    p.restore();
}

void paintFirstOutOver(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx)
{
    if (isFirstOutTile(e, ctx)) paintFirstOutMark(p, firstOutMarkRect(at.box, ctx), ctx);
    else if (isFirstOutLinePanel(e)) paintFirstOutLine(p, e, at, ctx);
}

}  // namespace quv::qt
