// Grids: heading cells raised in the fixed colours, the other cells in their own colours with
// grid lines, the current cell in the selection colours with a focus rectangle while the grid
// has the focus, and a vertical scroll bar when the rows do not fit. Which rows are in sight is
// the renderer's (ViewState): the view follows the current row when it moves.
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>
#include <qdrawutil.h>
#include <vector>

#include "form/form.h"
#include "form/grid.h"
#include "qt/elementpainter.h"
#include "qt/gestures.h"
#include "qt/painters/styledscrollbar.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"

namespace quv::qt {

namespace {

// Drawn in the selection colours: the current cell, when it is not a heading. Moves into the
// model (which cells are drawn selected).
bool drawnSelected(const form::Grid& g, int32_t r, int32_t c)
{
    return r == g.Row() && c == g.Col() && r >= g.FixedRows() && c >= g.FixedCols();
}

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
    int fitting = 0;  // scrollable rows that fit fully

    int32_t colAt(int x) const
    {
        for (std::size_t c = 0; c < colSpans.size(); ++c)
            if (x >= colSpans[c].left() && x <= colSpans[c].right()) return static_cast<int32_t>(c);
        return -1;
    }
};

int len(double twips, const RenderContext& ctx) { return static_cast<int>(std::lround(twips * ctx.scale())); }

GridLayout layout(const form::Grid& g, const QRect& box, const RenderContext& ctx)
{
    GridLayout L;
    const int border = ctx.scaled(2);
    L.inner = box.adjusted(border, border, -border, -border);
    const int32_t fixed = std::min(g.FixedRows(), g.Rows());
    const int32_t scrollable = g.Rows() - fixed;
    int fixedH = 0;
    for (int32_t r = 0; r < fixed; ++r) fixedH += len(g.RowHeight(r), ctx);
    const auto fitFrom = [&](int32_t top, int height) {
        int n = 0;
        int y = fixedH;
        for (int32_t r = fixed + top; r < g.Rows(); ++r) {
            y += len(g.RowHeight(r), ctx);
            if (y > height) break;
            ++n;
        }
        return n;
    };
    L.bar = (g.ScrollBars() & 2) && fitFrom(0, L.inner.height()) < scrollable;
    int width = L.inner.width();
    if (L.bar) {
        width -= barExtent(ctx);
        L.barRect = QRect(L.inner.left() + width, L.inner.top(), barExtent(ctx), L.inner.height());
    }

    // The view follows the current row when it has moved since the last look.
    ViewState& vs = ctx.views();
    int& top = vs.topRow(&g);
    int& followed = vs.followed(&g);
    const int32_t cur = g.Row() - fixed;
    if (cur != followed) {
        followed = cur;
        if (cur >= 0) {
            if (cur < top) top = cur;
            while (top < cur && fitFrom(top, L.inner.height()) <= cur - top) ++top;
        }
    }
    // The last top row that still fills the view.
    int lastTop = scrollable;
    while (lastTop > 0 && fitFrom(lastTop - 1, L.inner.height()) >= scrollable - (lastTop - 1)) --lastTop;
    top = std::clamp(top, 0, std::max(0, lastTop));
    L.fitting = fitFrom(top, L.inner.height());

    int x = L.inner.left();
    for (int32_t c = 0; c < g.Cols(); ++c) {
        const int w = len(g.ColWidth(c), ctx);
        L.colSpans.emplace_back(x, 0, w, 1);
        x += w;
    }
    int y = L.inner.top();
    for (int32_t r = 0; r < g.Rows() && y < L.inner.bottom() + 1; ++r) {
        if (r >= fixed && r < fixed + top) continue;
        const int h = len(g.RowHeight(r), ctx);
        L.rows.push_back({r, y, h});
        y += h;
    }
    L.barModel.orientation = Qt::Vertical;
    L.barModel.low = 0;
    L.barModel.high = std::max(0, lastTop);
    const ViewState::Drag& d = vs.drag;
    L.barModel.value = d.bar == &g ? d.value : top;
    L.barModel.page = std::max(1, L.fitting);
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
        qDrawWinPanel(&p, at.box, ctx.palette(), true);
        p.setClipRect(L.inner, Qt::IntersectClip);
        // Beyond the last row and column: the workspace grey of an empty grid.
        p.fillRect(L.inner, ctx.color(form::systemColor(0x0C)));
        const QFont font = ctx.defaultFont();
        p.setFont(font);
        const int pad = ctx.scaled(3);
        const QColor lines = rgbColor(0xC0C0C0);
        for (const auto& row : L.rows) {
            for (int32_t c = 0; c < g.Cols(); ++c) {
                const QRect cell(L.colSpans[static_cast<std::size_t>(c)].left(), row.y, L.colSpans[static_cast<std::size_t>(c)].width(), row.h);
                if (cell.left() > L.inner.right()) break;
                const bool heading = row.row < g.FixedRows() || c < g.FixedCols();
                const bool selected = drawnSelected(g, row.row, c);
                const QColor back = selected ? ctx.color(g.BackColorSel()) : ctx.color(g.cellBackColor(row.row, c));
                QColor fore = selected ? ctx.color(g.ForeColorSel()) : ctx.color(g.cellForeColor(row.row, c));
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
                    p.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(text));
                }
                if (row.row == g.Row() && c == g.Col() && ctx.focused == &g) {
                    QStyleOptionFocusRect fr;
                    fr.rect = cell.adjusted(1, 1, -2, -2);
                    fr.palette = ctx.palette();
                    fr.backgroundColor = back;
                    fr.state = QStyle::State_Enabled | QStyle::State_HasFocus;
                    ctx.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p);
                }
            }
        }
        if (L.bar) drawBar(p, L.barModel, L.barRect, ctx);
        p.restore();
    }

    bool press(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        auto& g = static_cast<form::Grid&>(e);
        if (!ev.leftButton) return false;
        const GridLayout L = layout(g, at.box, ctx);
        if (L.bar && L.barRect.contains(ev.pos)) {
            if (!gestures::clickable(g)) return false;
            f.setFocus(g);
            int& top = ctx.views().topRow(&g);
            switch (hitBar(L.barModel, L.barRect, ev.pos, ctx)) {
            case QStyle::SC_ScrollBarAddLine: top += 1; break;
            case QStyle::SC_ScrollBarSubLine: top -= 1; break;
            case QStyle::SC_ScrollBarAddPage: top += L.barModel.page; break;
            case QStyle::SC_ScrollBarSubPage: top -= L.barModel.page; break;
            case QStyle::SC_ScrollBarSlider: {
                const QRect thumb = thumbRect(L.barModel, L.barRect, ctx);
                ctx.views().drag = {&g, top, ev.pos.y() - thumb.top()};
                break;
            }
            default: break;
            }
            top = std::clamp(top, L.barModel.low, L.barModel.high);
            return true;
        }
        const int32_t col = L.colAt(ev.pos.x());
        const auto row = std::find_if(L.rows.begin(), L.rows.end(), [&](const GridLayout::RowAt& r) { return ev.pos.y() >= r.y && ev.pos.y() < r.y + r.h; });
        if (col < 0 || row == L.rows.end()) {
            // Off the cells: the click still gives the focus.
            if (gestures::clickable(g)) f.setFocus(g);
            return false;
        }
        gestures::clickGridCell(f, g, row->row, col);
        return false;
    }

    void move(form::Form&, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        ViewState::Drag& d = ctx.views().drag;
        if (d.bar != &e) return;
        const GridLayout L = layout(static_cast<const form::Grid&>(e), at.box, ctx);
        d.value = valueForThumbAt(L.barModel, L.barRect, ev.pos.y() - d.grab, ctx);
        ctx.views().topRow(&e) = d.value;
    }

    void release(form::Form&, form::Element& e, const PointerEvent&, const Placement&, const RenderContext& ctx) const override
    {
        if (ctx.views().drag.bar == &e) ctx.views().drag = {};
    }

    bool wheel(form::Form&, form::Element& e, int steps, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& g = static_cast<const form::Grid&>(e);
        const GridLayout L = layout(g, at.box, ctx);
        if (!L.bar) return false;
        int& top = ctx.views().topRow(&g);
        top = std::clamp(top - 3 * steps, L.barModel.low, L.barModel.high);
        return true;
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeGridPainter() { return std::make_unique<GridPainter>(); }

}  // namespace quv::qt
