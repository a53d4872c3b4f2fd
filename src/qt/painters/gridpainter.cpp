// Grids: heading cells raised in the fixed colours, the other cells in their own colours with
// grid lines, the cells the model selects (Grid::isSelectedCell) in the selection colours, the
// focus (focusframe.h) while the grid has it, and a vertical scroll bar
// when the rows do not fit. The model keeps which row is shown first (TopRow); the bar, the
// wheel and clicks on cells go to the model. A text wider than the part of its cell in sight is
// elided, and the cell's tooltip is the whole text.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <qdrawutil.h>
#include <vector>

#include "form/form.h"
#include "form/grid.h"
#include "qt/elementpainter.h"
#include "qt/painters/focusframe.h"
#include "qt/painters/styledscrollbar.h"
#include "qt/painters/textfit.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"

namespace quv::qt {

namespace {

struct GridLayout {
    QRect inner;
    std::vector<QRect> colSpans;  // x and width of each column (y unused)
    struct RowAt {
        int32_t row;
        int y;
        int h;
    };
    std::vector<RowAt> rows;
    bool bar = false;
    QRect barRect;
    BarModel barModel;

    int32_t colAt(int x) const
    {
        for (std::size_t c = 0; c < colSpans.size(); ++c)
            if (x >= colSpans[c].left() && x <= colSpans[c].right()) return static_cast<int32_t>(c);
        return -1;
    }
    QRect cell(const RowAt& row, int32_t c) const
    {
        const QRect& span = colSpans[static_cast<std::size_t>(c)];
        return QRect(span.left(), row.y, span.width(), row.h);
    }
    // Where the cells show: inside the edge, beside the bar.
    QRect cellArea() const { return bar ? inner.adjusted(0, 0, -barRect.width(), 0) : inner; }
};

// The room of a cell's text: the cell's height, the width of its part in sight, less the
// padding on both sides.
QRect textRoom(const GridLayout& L, const QRect& cell, const RenderContext& ctx)
{
    const int pad = ctx.scaled(3);
    const int right = std::min(cell.right(), L.cellArea().right());
    return QRect(QPoint(cell.left() + pad, cell.top()), QPoint(right - pad, cell.bottom()));
}

QFont fontOf(const form::Grid& g, const RenderContext& ctx)
{
    return ctx.font(QString::fromStdString(g.FontName()), g.FontSize(), g.FontBold());
}

// Pixels per twip for lengths that together take total twips in room pixels: the zoom's scale,
// or, when they fit the element by the model (total at most what the element holds) but its
// edge leaves too little room at this zoom, as much less as makes them fit the room whole. The
// model lays a grid's rows out to its height with a few twips to spare (the state view's
// grdGlobal: rows of 240 in 241 each), fewer than the edge's pixels at small zooms; without this
// the last row would be cut.
double scaleFor(double total, double modelRoom, int room, const RenderContext& ctx)
{
    if (total <= 0 || total > modelRoom || total * ctx.scale() <= room) return ctx.scale();
    return room / total;
}

GridLayout layout(const form::Grid& g, const QRect& box, const RenderContext& ctx)
{
    GridLayout L;
    // A thin sunken edge.
    const int border = ctx.scaled(1);
    L.inner = box.adjusted(border, border, -border, -border);
    const int32_t fixed = std::min(g.FixedRows(), g.Rows());
    const int32_t first = std::min(fixed, g.Rows() - 1);
    const int32_t lastTop = g.lastTopRow();
    // The bar shows when the rows do not all fit: the model can scroll.
    L.bar = (g.ScrollBars() & 2) && lastTop > first;
    int width = L.inner.width();
    if (L.bar) {
        width -= barExtent(ctx);
        L.barRect = QRect(L.inner.left() + width, L.inner.top(), barExtent(ctx), L.inner.height());
    }
    // Each edge is rounded from its distance in twips, so that rounding never adds up.
    double columns = 0;
    for (int32_t c = 0; c < g.Cols(); ++c) columns += g.ColWidth(c);
    const double kx = scaleFor(columns, g.Width(), L.inner.width(), ctx);
    double x = 0;
    for (int32_t c = 0; c < g.Cols(); ++c) {
        const int left = L.inner.left() + static_cast<int>(std::lround(x * kx));
        x += g.ColWidth(c);
        L.colSpans.emplace_back(left, 0, L.inner.left() + static_cast<int>(std::lround(x * kx)) - left, 1);
    }
    // The fixed rows, then the scrolling rows from the model's TopRow; all of them fit the
    // room whole when the model has nothing to scroll.
    double rows = 0;
    for (int32_t r = 0; r < g.Rows(); ++r) rows += g.RowHeight(r);
    const double ky = lastTop > first ? ctx.scale() : scaleFor(rows, g.Height(), L.inner.height(), ctx);
    const int32_t top = std::max(g.TopRow(), fixed);
    double y = 0;
    int fitting = 0;
    for (int32_t r = 0; r < g.Rows(); ++r) {
        if (r >= fixed && r < top) continue;
        const int rowTop = L.inner.top() + static_cast<int>(std::lround(y * ky));
        if (rowTop > L.inner.bottom()) break;
        y += g.RowHeight(r);
        const int rowBottom = L.inner.top() + static_cast<int>(std::lround(y * ky));
        L.rows.push_back({r, rowTop, rowBottom - rowTop});
        if (r >= fixed && rowBottom <= L.inner.bottom() + 1) ++fitting;
    }
    L.barModel.orientation = Qt::Vertical;
    L.barModel.low = first;
    L.barModel.high = std::max(first, lastTop);
    const ViewState::Drag& d = ctx.views().drag;
    L.barModel.value = d.bar == &g ? d.value : g.TopRow();
    L.barModel.page = std::max(1, fitting);
    L.barModel.enabled = g.isEffectivelyEnabled();
    return L;
}

class GridPainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& g = static_cast<const form::Grid&>(e);
        const GridLayout L = layout(g, at.box, ctx);
        const bool enabled = g.isEffectivelyEnabled();
        p.save();
        qDrawShadePanel(&p, at.box, ctx.palette(), true, ctx.scaled(1));
        p.setClipRect(L.inner, Qt::IntersectClip);
        // Beyond the last row and column: the workspace grey of an empty grid.
        p.fillRect(L.inner, ctx.color(form::systemColor(0x0C)));
        p.setFont(fontOf(g, ctx));
        const QFontMetrics fm(fontOf(g, ctx));
        const QColor lines = rgbColor(0xC0C0C0);
        for (const auto& row : L.rows) {
            for (int32_t c = 0; c < g.Cols(); ++c) {
                const QRect cell = L.cell(row, c);
                if (cell.left() > L.inner.right()) break;
                const bool heading = row.row < g.FixedRows() || c < g.FixedCols();
                const bool selected = g.isSelectedCell(row.row, c);
                const QColor back = ctx.color(selected ? g.BackColorSel() : g.cellBackColor(row.row, c));
                QColor fore = ctx.color(selected ? g.ForeColorSel() : g.cellForeColor(row.row, c));
                if (!enabled) fore = ctx.color(form::systemColor(0x11));
                p.fillRect(cell, back);
                if (heading) {
                    qDrawShadePanel(&p, cell, ctx.palette(), false, 1);
                } else {
                    p.setPen(lines);
                    p.drawLine(cell.topRight(), cell.bottomRight());
                    p.drawLine(cell.bottomLeft(), cell.bottomRight());
                }
                const std::string& text = g.TextMatrix(row.row, c);
                if (!text.empty()) {
                    p.setPen(fore);
                    const QRect room = textRoom(L, cell, ctx);
                    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elidedLine(fm, QString::fromStdString(text), room.width()));
                }
                if (row.row == g.Row() && c == g.Col() && ctx.focused == &g) paintFocusCell(p, cell, fore, ctx);
            }
        }
        if (L.bar) drawBar(p, L.barModel, L.barRect, ctx);
        p.restore();
        if (ctx.focused == &g) paintFocusEdge(p, at.box, ctx.scaled(1), ctx);
    }

    QString toolTip(const form::Element& e, const QPoint& pos, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& g = static_cast<const form::Grid&>(e);
        const GridLayout L = layout(g, at.box, ctx);
        if (!L.cellArea().contains(pos)) return {};
        const int32_t col = L.colAt(pos.x());
        const auto row = std::find_if(L.rows.begin(), L.rows.end(), [&](const GridLayout::RowAt& r) { return pos.y() >= r.y && pos.y() < r.y + r.h; });
        if (col < 0 || row == L.rows.end()) return {};
        const QString text = QString::fromStdString(g.TextMatrix(row->row, col));
        const QRect room = textRoom(L, L.cell(*row, col), ctx);
        if (text.isEmpty() || QFontMetrics(fontOf(g, ctx)).horizontalAdvance(text) <= room.width()) return {};
        return text;
    }

    bool press(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        auto& g = static_cast<form::Grid&>(e);
        if (!ev.leftButton) return false;
        const GridLayout L = layout(g, at.box, ctx);
        if (L.bar && L.barRect.contains(ev.pos)) {
            // The grid's own bar scrolls it (TopRow); the click gives the grid the focus.
            f.userClick(g);
            int top = g.TopRow();
            switch (hitBar(L.barModel, L.barRect, ev.pos, ctx)) {
            case QStyle::SC_ScrollBarAddLine: top += 1; break;
            case QStyle::SC_ScrollBarSubLine: top -= 1; break;
            case QStyle::SC_ScrollBarAddPage: top += L.barModel.page; break;
            case QStyle::SC_ScrollBarSubPage: top -= L.barModel.page; break;
            case QStyle::SC_ScrollBarSlider: {
                const QRect thumb = thumbRect(L.barModel, L.barRect, ctx);
                ctx.views().drag = {&g, top, ev.pos.y() - thumb.top()};
                return true;
            }
            default: break;
            }
            g.setTopRow(std::clamp(top, L.barModel.low, L.barModel.high));
            return false;
        }
        const int32_t col = L.colAt(ev.pos.x());
        const auto row = std::find_if(L.rows.begin(), L.rows.end(), [&](const GridLayout::RowAt& r) { return ev.pos.y() >= r.y && ev.pos.y() < r.y + r.h; });
        // Beside the cells the click still gives the grid the focus.
        if (col < 0 || row == L.rows.end()) f.userClick(g);
        else g.userClick(row->row, col);
        return false;
    }

    void move(form::Form&, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        ViewState::Drag& d = ctx.views().drag;
        if (d.bar != &e) return;
        auto& g = static_cast<form::Grid&>(e);
        const GridLayout L = layout(g, at.box, ctx);
        d.value = valueForThumbAt(L.barModel, L.barRect, ev.pos.y() - d.grab, ctx);
        // The rows follow the thumb; scrolling moves no cell and raises no event.
        g.setTopRow(std::clamp(d.value, L.barModel.low, L.barModel.high));
    }

    void release(form::Form&, form::Element& e, const PointerEvent&, const Placement&, const RenderContext& ctx) const override
    {
        if (ctx.views().drag.bar == &e) ctx.views().drag = {};
    }

    bool wheel(form::Form& f, form::Element& e, int steps, const Placement& at, const RenderContext& ctx) const override
    {
        auto& g = static_cast<form::Grid&>(e);
        const GridLayout L = layout(g, at.box, ctx);
        if (!L.bar) return false;
        f.requireUserReach(g);
        g.setTopRow(std::clamp(g.TopRow() - 3 * steps, L.barModel.low, L.barModel.high));
        return true;
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeGridPainter() { return std::make_unique<GridPainter>(); }

QRect gridCellRect(const form::Grid& grid, int32_t r, int32_t c, const Placement& at, const RenderContext& ctx)
{
    if (c < 0 || c >= grid.Cols()) return {};
    const GridLayout L = layout(grid, at.box, ctx);
    for (const auto& row : L.rows)
        if (row.row == r) return L.cell(row, c) & L.inner;
    return {};
}

}  // namespace quv::qt
