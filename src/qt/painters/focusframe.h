#pragma once
// The model's focus, drawn alike on the kinds the keyboard works (grid, tree, text box, scroll
// bar): the widget's edge in the palette's highlight colour, and on a grid also the current
// cell's dotted frame in the cell's own text colour, which contrasts with the cell's background
// whether the cell is drawn selected or not. The style's focus frame is no use here: Fusion
// draws it only after a key moved the focus, in the selection's colour, which vanishes on a
// selected cell.
#include <QColor>
#include <QRect>

class QPainter;

namespace quv::qt {

class RenderContext;

// The focus edge: a frame of width pixels inside box.
void paintFocusEdge(QPainter& p, const QRect& box, int width, const RenderContext& ctx);
// The focused grid's current cell: a dotted frame just inside cell.
void paintFocusCell(QPainter& p, const QRect& cell, const QColor& ink, const RenderContext& ctx);

}  // namespace quv::qt
