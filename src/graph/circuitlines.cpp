// The ring of connection lines through the rows of node elements, and the neighbour links.
#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "elements/quvdiagnode.h"
#include "graph/circuitlayout.h"

namespace quv::graph {

namespace {

// Circuits of this many nodes or more get no lines.
constexpr int32_t kNoLinesFrom = 33;
// Horizontal lines run from the outer left edge to this far before the canvas's right edge;
// rows 2 and 3 of a grid of 3 or 4 rows start at the inner left edge, so that the two left
// verticals do not overlap.
constexpr double kOuterLeft = 100;
constexpr double kRightGap = 200;
constexpr double kInnerLeftLarge = 350;
constexpr double kInnerLeftSmall = 175;
constexpr double kReturnRowDivisor = 12;

}  // namespace

void CircuitLayout::SetLines(int16_t rows, int16_t columns)
{
    (void)columns;
    control::DisplayForm& f = ctx_.form;
    elements::QuvDiagNode& e1 = node(1);
    const bool large = e1.iSize() != kSizeSmall;
    const int16_t width = large ? 3 : 2;
    f.LineH(0).setBorderWidth(width);
    f.LineV(0).setBorderWidth(width);
    if (ctx_.circuit().cNodes.Count() >= kNoLinesFrom) return;

    const double H = e1.Height();
    const double L = e1.pLinePosY();
    const double T = e1.Top();
    const double W = f.picture1.Width();
    const auto horizontal = [&](int16_t i, double x1, double y) {
        form::Line& l = f.LineH.Load(i);
        l.setPoints(x1, y, W - kRightGap, y);
        l.setVisible(true);
    };
    for (int16_t i = 1; i <= rows; ++i) {
        const bool inner = (i == 2 || i == 3) && rows > 2;
        horizontal(i, inner ? (large ? kInnerLeftLarge : kInnerLeftSmall) : kOuterLeft, T * i + H * (i - 1) + L);
    }
    // The serpentine ends on the right: a return line below the last row.
    if (rows == 1 || rows == 3)
        horizontal(static_cast<int16_t>(rows + 1), kOuterLeft, H * rows + (f.root().Height() / kReturnRowDivisor) * rows + L);

    const auto y = [&](int16_t k) { return f.LineH(k).Y1(); };
    const auto vertical = [&](int16_t k, double x, double y1, double y2) {
        form::Line& l = f.LineV.Load(k);
        l.setPoints(x, y1, x, y2);
        l.setVisible(true);
    };
    const double left = f.LineH(1).X1();
    const double right = f.LineH(1).X2();
    if (rows == 1 || rows == 2) {
        vertical(1, left, y(1), y(2));
        vertical(2, right, y(1), y(2));
    } else if (rows == 3 || rows == 4) {
        vertical(1, left, y(1), y(4));
        vertical(2, right, y(1), y(2));
        vertical(3, right, y(3), y(4));
        vertical(4, f.LineH(2).X1(), y(2), y(3));
    }
}

void CircuitLayout::SetNodeLinks(int16_t rows, int16_t columns)
{
    for (int16_t r = 1; r <= rows; ++r) {
        for (int16_t c = 1; c <= columns; ++c) {
            const int16_t nr = iNodeGrid_(r, c);
            if (nr == 0) continue;
            elements::QuvDiagNode& e = node(nr);
            // Neighbours in the grid, not in the circuit; an empty cell is no neighbour.
            e.iNodeAfter = c == columns ? int16_t{0} : iNodeGrid_(r, static_cast<int16_t>(c + 1));
            e.iNodeBefore = c == 1 ? int16_t{0} : iNodeGrid_(r, static_cast<int16_t>(c - 1));
            e.iNodeOver = r == 1 ? int16_t{0} : iNodeGrid_(static_cast<int16_t>(r - 1), c);
            e.iNodeUnder = r == rows ? int16_t{0} : iNodeGrid_(static_cast<int16_t>(r + 1), c);
        }
    }
}

}  // namespace quv::graph
