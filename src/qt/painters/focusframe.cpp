/*
 * Draws the focus as a solid edge of four filled strips inside a widget's box, or as a dotted
 * rectangle inside a cell; a box or cell too small is left untouched.
 */
#include "qt/painters/focusframe.h"

#include <QPainter>

#include "qt/rendercontext.h"

namespace quv::qt {

void paintFocusEdge(QPainter& p, const QRect& box, int width, const RenderContext& ctx)
{
    if (box.isEmpty() || width <= 0) return;
    const QColor c = ctx.palette().color(QPalette::Active, QPalette::Highlight);
    p.fillRect(QRect(box.left(), box.top(), box.width(), width), c);
    // QRect::bottom() is the last row inside, hence the + 1: rows 0 to 9 with width 2 start the
    // strip at 8.
    p.fillRect(QRect(box.left(), box.bottom() - width + 1, box.width(), width), c);
    p.fillRect(QRect(box.left(), box.top(), width, box.height()), c);
    p.fillRect(QRect(box.right() - width + 1, box.top(), width, box.height()), c);
}

void paintFocusCell(QPainter& p, const QRect& cell, const QColor& ink, const RenderContext& ctx)
{
    // A one-pixel outline reaches one pixel past the rectangle's width, so a cell over columns 0
    // to 9 gets its lines at 1 and 8.
    const QRect r = cell.adjusted(1, 1, -2, -2);
    if (r.width() < 2 || r.height() < 2) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ink, ctx.scaled(1), Qt::DotLine, Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.restore();
}

}  // namespace quv::qt
