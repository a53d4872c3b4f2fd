// Trees: the entries the model shows (Tree::shownEntries), indented with the platform's expand
// indicators, each with its swatch of the image list ("colorlist") and its text in the tree's
// font; the selected entry highlighted (in the highlight colour while the tree has the focus,
// which also shows on the tree's edge: focusframe.h),
// a vertical scroll bar when the entries do not fit and a horizontal one when an entry is wider
// than the tree. An entry cut by the tree's edge is elided there, and its tooltip is its whole
// text. The view follows the selection when it moves. Clicks on entries and expanders go to the
// model's gestures.
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <qdrawutil.h>

#include "control/displayform.h"
#include "form/form.h"
#include "form/tree.h"
#include "qt/elementpainter.h"
#include "qt/painters/focusframe.h"
#include "qt/painters/textfit.h"
#include "qt/painters/styledscrollbar.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"

namespace quv::qt {

namespace {

// The swatch colour of image k of the named list, if the list and image exist.
bool swatch(const form::Tree& t, int16_t image, QColor& out)
{
    // Image numbers count from 1: image 1 is list[0]. Image 0, a number past the end of the list
    // or a list of another name gives false and leaves out untouched, so the caller must test the
    // result before it uses the colour.
    if (t.ImageList() != "colorlist") return false;
    const auto& list = control::DisplayForm::colorlist;
    if (image < 1 || image > static_cast<int16_t>(list.size())) return false;
    out = rgbColor(list[static_cast<std::size_t>(image - 1)]);
    return true;
}

// A row of the tree as it stands on screen: the model's entry index and how many ancestors it has,
// 0 for an entry at the root.
struct ShownEntry {
    int32_t entry;
    int depth;
};

// Keeps the order of shownEntries and finds each depth by walking up the parents until parentOf
// gives 0, which stands for no parent. An entry whose parent is a root entry takes one step and
// gets depth 1.
std::vector<ShownEntry> shown(const form::Tree& t)
{
    std::vector<ShownEntry> rows;
    for (int32_t i : t.shownEntries()) {
        int depth = 0;
        for (int32_t p = t.parentOf(i); p != 0; p = t.parentOf(p)) ++depth;
        rows.push_back({i, depth});
    }
    return rows;
}

// Measuring and drawing both take the font from here, so the widths that layout works out are
// those of the text that paint draws.
QFont fontOf(const form::Tree& t, const RenderContext& ctx)
{
    return ctx.font(QString::fromStdString(t.FontName()), t.FontSize(), t.FontBold());
}

// The geometry of one moment, worked out anew by layout for each paint or input and then dropped.
// What has to last between calls (scroll position, followed selection, drag) lives in the
// ViewState. Rows are addressed by their index into rows, not by the model's entry index.
struct TreeLayout {
    QRect inner;
    int rowH = 0;
    int indent = 0;
    std::vector<ShownEntry> rows;
    int top = 0;
    // Whole rows that fit the height, at least 1. A further row may show in part below them.
    int fitting = 0;
    int left = 0;  // pixels scrolled out of sight on the left
    bool bar = false;
    QRect barRect;
    BarModel barModel;
    bool hbar = false;
    QRect hbarRect;
    BarModel hbarModel;

    // Where the entries show: inside the edge, beside and above the bars.
    QRect view() const
    {
        return QRect(inner.left(), inner.top(), inner.width() - (bar ? barRect.width() : 0), inner.height() - (hbar ? hbarRect.height() : 0));
    }
    // The row box of visible row i (index into rows), counted from top.
    QRect rowRect(std::size_t i) const
    {
        // Spans the view's full width and is not moved by left; only what stands inside the row
        // scrolls sideways. A row above top gets a box above the tree: with top 3, row 5 lies two
        // row heights below the inner edge and row 2 one row height above it.
        return QRect(inner.left(), inner.top() + (static_cast<int>(i) - top) * rowH, inner.width() - (bar ? barRect.width() : 0), rowH);
    }
    // The indicator's column, and the start of what scrolls sideways: with depth 2, an indent of
    // 19 and left 10 it begins 2 * 19 - 10 = 28 pixels from the inner edge.
    QRect expander(std::size_t i) const
    {
        const QRect r = rowRect(i);
        return QRect(r.left() - left + rows[i].depth * indent, r.top(), indent, rowH);
    }
    // A square half its own side away from the expander and centred in the row. The + 1 is there
    // because QRect::right() is the last pixel inside the rectangle.
    QRect imageRect(std::size_t i, int side) const
    {
        const QRect e = expander(i);
        return QRect(e.right() + 1 + side / 2, e.top() + (rowH - side) / 2, side, side);
    }
};

// Declared ahead because layout measures the texts, while the definition needs the finished
// TreeLayout type.
QRect textRect(const form::Tree& t, const TreeLayout& L, std::size_t i, const RenderContext& ctx);

// Works out the whole geometry and also settles the scroll position: top, left and the followed
// selection are references into the ViewState, so each call may correct them for the calls to
// come. The rows are measured first, then the bars are decided, then the scroll position is
// brought into the range they leave.
TreeLayout layout(const form::Tree& t, const QRect& box, const RenderContext& ctx)
{
    TreeLayout L;
    const int border = ctx.scaled(2);
    L.inner = box.adjusted(border, border, -border, -border);
    L.rowH = QFontMetrics(fontOf(t, ctx)).height() + ctx.scaled(3);
    L.indent = ctx.scaled(19);
    L.rows = shown(t);
    const int n = static_cast<int>(L.rows.size());
    // The widest entry, unscrolled: what the horizontal bar has to reach.
    int content = 0;
    // Has to run while L.left is still 0, since textRect shifts by it; measured later, the width
    // would shrink as the view scrolls.
    for (std::size_t i = 0; i < L.rows.size(); ++i) content = std::max(content, textRect(t, L, i, ctx).right() + 1 - L.inner.left());
    const int ext = barExtent(ctx);
    // Both lower bounds matter: a row height of 0 would divide by zero, and a tree lower than one
    // row still has to count one. A height of 100 with rows of 18 gives 5.
    const auto fitting = [&](int height) { return std::max(1, height / std::max(1, L.rowH)); };
    L.fitting = fitting(L.inner.height());
    // Each bar takes room from the other. Say the inside is 200 by 100, rows are 20 high, a bar
    // takes 16 and there are 5 rows with a widest entry of 210. All 5 rows fit, so there is no
    // vertical bar yet, but 210 exceeds 200 and the horizontal bar comes. It leaves 84 pixels,
    // room for 4 rows, and so the vertical bar comes too.
    L.bar = n > L.fitting;
    L.hbar = content > L.inner.width() - (L.bar ? ext : 0);
    if (L.hbar) {
        // The bar at the foot takes a row's room, which may call for the other bar.
        L.fitting = fitting(L.inner.height() - ext);
        L.bar = n > L.fitting;
    }
    const int viewWidth = L.inner.width() - (L.bar ? ext : 0);
    const int viewHeight = L.inner.height() - (L.hbar ? ext : 0);
    // Each bar ends where the other begins, which leaves a corner square that belongs to neither
    // when both show.
    if (L.bar) L.barRect = QRect(L.inner.right() + 1 - ext, L.inner.top(), ext, viewHeight);
    if (L.hbar) L.hbarRect = QRect(L.inner.left(), L.inner.bottom() + 1 - ext, viewWidth, ext);
    // The last positions that still fill the view: 12 rows with 5 fitting let top go up to 7.
    // Without a horizontal bar left may only be 0.
    const int lastTop = std::max(0, n - L.fitting);
    const int lastLeft = L.hbar ? std::max(0, content - viewWidth) : 0;

    ViewState& vs = ctx.views();
    int& top = vs.topRow(&t);
    int& followed = vs.followed(&t);
    // Moves the view only when the selection differs from the one followed last. Without this test
    // each layout would pull the view back to the selected entry, and the user could not scroll
    // away from it.
    if (t.SelectedItem() != followed) {
        followed = t.SelectedItem();
        const auto it = std::find_if(L.rows.begin(), L.rows.end(), [&](const ShownEntry& v) { return v.entry == followed; });
        if (it != L.rows.end()) {
            const int i = static_cast<int>(it - L.rows.begin());
            // The smallest move that shows the row: one above the view becomes the first row, one
            // below becomes the last that fits. With 5 fitting and top 0, row 7 gives top 3, which
            // shows rows 3 to 7.
            if (i < top) top = i;
            if (i >= top + L.fitting) top = i - L.fitting + 1;
        }
    }
    // The stored position may be out of range since the last call, for instance when entries were
    // collapsed or the tree's box grew.
    top = std::clamp(top, 0, lastTop);
    L.top = top;
    L.barModel.orientation = Qt::Vertical;
    L.barModel.high = lastTop;
    // While this bar is dragged its thumb stands at the drag's value; the horizontal flag keeps a
    // drag of one bar from moving the other's thumb.
    L.barModel.value = vs.drag.bar == &t && !vs.drag.horizontal ? vs.drag.value : top;
    L.barModel.page = L.fitting;
    L.barModel.enabled = t.isEffectivelyEnabled();
    int& left = vs.leftPixel(&t);
    // Also brings the view back to the left edge once no horizontal bar is needed, as lastLeft is
    // then 0.
    left = std::clamp(left, 0, lastLeft);
    L.left = left;
    L.hbarModel.orientation = Qt::Horizontal;
    L.hbarModel.high = lastLeft;
    L.hbarModel.value = vs.drag.bar == &t && vs.drag.horizontal ? vs.drag.value : left;
    L.hbarModel.single = ctx.scaled(10);
    L.hbarModel.page = std::max(1, viewWidth);
    L.hbarModel.enabled = t.isEffectivelyEnabled();
    return L;
}

// The entry whose row lies under pos, 0 for none.
int32_t entryAt(const TreeLayout& L, const QPoint& pos)
{
    // Looks at the height only, so callers test first that the point is in the view. A row cut by
    // the foot of the view counts too. With top 3 and rows of 20, a point 45 pixels down gives 3 +
    // 45 / 20 = row 5.
    if (pos.y() < L.inner.top() || pos.y() > L.view().bottom()) return 0;
    const int i = L.top + (pos.y() - L.inner.top()) / std::max(1, L.rowH);
    if (i < 0 || i >= static_cast<int>(L.rows.size())) return 0;
    return L.rows[static_cast<std::size_t>(i)].entry;
}

// The box that carries the highlight. Its width is the text's plus 6 scaled pixels, 3 on each side
// once the text is centred in it. Any image number above 0 keeps room for a swatch, whether or not
// swatch finds a colour for it.
QRect textRect(const form::Tree& t, const TreeLayout& L, std::size_t i, const RenderContext& ctx)
{
    const int side = ctx.scaled(8);
    const bool hasImage = t.entry(L.rows[i].entry).Image > 0;
    const QRect img = L.imageRect(i, side);
    const int x = hasImage ? img.right() + 1 + ctx.scaled(4) : L.expander(i).right() + 1;
    const QFontMetrics fm(fontOf(t, ctx));
    const int w = fm.horizontalAdvance(QString::fromStdString(t.entry(L.rows[i].entry).Text)) + ctx.scaled(6);
    const QRect row = L.rowRect(i);
    return QRect(x, row.top() + 1, w, row.height() - 2);
}

// Holds no state of its own: every method asks layout for the geometry, so painting and hit
// testing agree on where a row or a bar lies.
class TreePainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& t = static_cast<const form::Tree&>(e);
        const TreeLayout L = layout(t, at.box, ctx);
        const bool enabled = t.isEffectivelyEnabled();
        const bool focused = ctx.focused == &t;
        p.save();
        p.fillRect(at.box, ctx.color(form::sysWindowBackground));
        qDrawWinPanel(&p, at.box, ctx.palette(), true);
        p.setClipRect(L.inner, Qt::IntersectClip);
        // Two nested states: the outer one clips to the inside of the edge, where the bars are
        // drawn, the inner one to the view, so that no row runs under a bar.
        p.save();
        const QRect view = L.view();
        p.setClipRect(view, Qt::IntersectClip);
        p.setFont(fontOf(t, ctx));
        const QFontMetrics fm(fontOf(t, ctx));
        const int side = ctx.scaled(8);
        // Goes one row past those that fit, to draw the row cut by the foot of the view; the clip
        // trims it.
        for (std::size_t i = static_cast<std::size_t>(L.top); i < L.rows.size() && static_cast<int>(i) < L.top + L.fitting + 1; ++i) {
            const form::TreeEntry& entry = t.entry(L.rows[i].entry);
            if (t.childCount(L.rows[i].entry) > 0) {
                QStyleOption o;
                o.rect = L.expander(i);
                o.palette = ctx.palette();
                o.state = QStyle::State_Children | QStyle::State_Item | (entry.Expanded ? QStyle::State_Open : QStyle::State_None) |
                          (enabled ? QStyle::State_Enabled : QStyle::State_None);
                ctx.style()->drawPrimitive(QStyle::PE_IndicatorBranch, &o, &p);
            }
            QColor sw;
            if (entry.Image > 0 && swatch(t, entry.Image, sw)) {
                const QRect img = L.imageRect(i, side);
                p.fillRect(img, sw);
                p.setPen(Qt::black);
                // With a one-pixel pen drawRect covers one pixel more to the right and below than
                // its rectangle, hence the - 1 on both.
                p.drawRect(img.adjusted(0, 0, -1, -1));
            }
            const QRect text = textRect(t, L, i, ctx);
            const bool selected = L.rows[i].entry == t.SelectedItem();
            QColor fore = ctx.color(form::sysWindowText);
            if (selected) {
                p.fillRect(text, focused ? ctx.color(form::sysHighlight) : ctx.color(form::sysButtonFace));
                if (focused) fore = ctx.color(form::sysHighlightText);
            }
            // Comes last, so a disabled tree shows grey text even on the selected entry.
            if (!enabled) fore = ctx.color(form::systemColor(0x11));
            p.setPen(fore);
            if (text.right() <= view.right()) {
                p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(entry.Text));
            } else {
                // Cut by the edge: elided where it leaves the view, so the mark shows.
                const QRect room(text.left() + ctx.scaled(3), text.top(), view.right() - text.left() - ctx.scaled(3), text.height());
                // An entry scrolled or indented far enough starts beyond the view's right edge,
                // which leaves no width to draw in.
                if (room.width() > 0)
                    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elidedLine(fm, QString::fromStdString(entry.Text), room.width()));
            }
        }
        // Back to the wider clip: the bars lie outside the view.
        p.restore();
        if (L.bar) drawBar(p, L.barModel, L.barRect, ctx);
        if (L.hbar) drawBar(p, L.hbarModel, L.hbarRect, ctx);
        p.restore();
        // After the last restore, because the focus edge lies on the border, which the clip to the
        // inside would cut away.
        if (focused) paintFocusEdge(p, at.box, ctx.scaled(2), ctx);
    }

    QString toolTip(const form::Element& e, const QPoint& pos, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& t = static_cast<const form::Tree&>(e);
        const TreeLayout L = layout(t, at.box, ctx);
        if (!L.view().contains(pos)) return {};
        // The view holds pos, so the offset is not negative. Only the height picks the row:
        // pointing anywhere along a cut entry's row brings its text.
        const auto row = static_cast<std::size_t>(L.top + (pos.y() - L.inner.top()) / std::max(1, L.rowH));
        if (row >= L.rows.size()) return {};
        const QRect text = textRect(t, L, row, ctx);
        // A text that shows in full needs no tooltip; one scrolled out on the left counts as cut
        // just as one running out on the right does.
        if (text.left() >= L.view().left() && text.right() <= L.view().right()) return {};
        return QString::fromStdString(t.entry(L.rows[row].entry).Text);
    }

    // True tells the widget to send the moves and the release that follow to this tree. Only a
    // press on a scroll bar returns it; presses on entries, on the corner and on empty room are
    // done at once.
    bool press(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        auto& t = static_cast<form::Tree&>(e);
        if (!ev.leftButton) return false;
        const TreeLayout L = layout(t, at.box, ctx);
        if (L.bar && L.barRect.contains(ev.pos)) {
            f.userClick(t);
            int& top = ctx.views().topRow(&t);
            switch (hitBar(L.barModel, L.barRect, ev.pos, ctx)) {
            case QStyle::SC_ScrollBarAddLine: top += 1; break;
            case QStyle::SC_ScrollBarSubLine: top -= 1; break;
            case QStyle::SC_ScrollBarAddPage: top += L.fitting; break;
            case QStyle::SC_ScrollBarSubPage: top -= L.fitting; break;
            case QStyle::SC_ScrollBarSlider: {
                const QRect thumb = thumbRect(L.barModel, L.barRect, ctx);
                // Keeps how far below the thumb's top the pointer took hold, so that the thumb
                // does not jump to the pointer on the first move.
                ctx.views().drag = {&t, top, ev.pos.y() - thumb.top()};
                break;
            }
            default: break;
            }
            // The steps above may overshoot either end: with top 1 and 5 rows fitting, a page up
            // gives -4, which becomes 0.
            top = std::clamp(top, 0, L.barModel.high);
            return true;
        }
        if (L.hbar && L.hbarRect.contains(ev.pos)) {
            f.userClick(t);
            int& left = ctx.views().leftPixel(&t);
            switch (hitBar(L.hbarModel, L.hbarRect, ev.pos, ctx)) {
            case QStyle::SC_ScrollBarAddLine: left += L.hbarModel.single; break;
            case QStyle::SC_ScrollBarSubLine: left -= L.hbarModel.single; break;
            case QStyle::SC_ScrollBarAddPage: left += L.hbarModel.page; break;
            case QStyle::SC_ScrollBarSubPage: left -= L.hbarModel.page; break;
            case QStyle::SC_ScrollBarSlider: {
                const QRect thumb = thumbRect(L.hbarModel, L.hbarRect, ctx);
                ctx.views().drag = {&t, left, ev.pos.x() - thumb.left(), true};
                break;
            }
            default: break;
            }
            left = std::clamp(left, 0, L.hbarModel.high);
            return true;
        }
        if (!L.view().contains(ev.pos)) {
            // The corner between the bars.
            f.userClick(t);
            return false;
        }
        const int32_t entry = entryAt(L, ev.pos);
        if (entry == 0) {
            // Below the entries: a click on the tree itself.
            f.userClick(t);
            return false;
        }
        const auto row = static_cast<std::size_t>(L.top + (ev.pos.y() - L.inner.top()) / std::max(1, L.rowH));
        // The indicator's column toggles only where an entry has children. On a childless entry a
        // press there is a click on the entry, like one anywhere else in its row.
        if (L.expander(row).contains(ev.pos) && t.childCount(entry) > 0) t.userToggleExpanded(entry);
        else t.userClick(entry);
        return false;
    }

    void doubleClick(form::Form&, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        auto& t = static_cast<form::Tree&>(e);
        const TreeLayout L = layout(t, at.box, ctx);
        if (!L.view().contains(ev.pos)) return;
        const int32_t entry = entryAt(L, ev.pos);
        if (entry != 0) t.userToggleExpanded(entry);
    }

    void move(form::Form&, form::Element& e, const PointerEvent& ev, const Placement& at, const RenderContext& ctx) const override
    {
        ViewState::Drag& d = ctx.views().drag;
        if (d.bar != &e) return;
        const TreeLayout L = layout(static_cast<const form::Tree&>(e), at.box, ctx);
        if (d.horizontal) {
            // The pointer less the grab offset is where the thumb's edge should stand. The value
            // goes to the drag, which places the thumb, and to the view state, which places the
            // rows, so both move together.
            d.value = valueForThumbAt(L.hbarModel, L.hbarRect, ev.pos.x() - d.grab, ctx);
            ctx.views().leftPixel(&e) = d.value;
        } else {
            d.value = valueForThumbAt(L.barModel, L.barRect, ev.pos.y() - d.grab, ctx);
            ctx.views().topRow(&e) = d.value;
        }
    }

    void release(form::Form&, form::Element& e, const PointerEvent&, const Placement&, const RenderContext& ctx) const override
    {
        // Ends only a drag of this tree; one that belongs to another element stays.
        if (ctx.views().drag.bar == &e) ctx.views().drag = {};
    }

    bool wheel(form::Form&, form::Element& e, int steps, const Placement& at, const RenderContext& ctx) const override
    {
        const TreeLayout L = layout(static_cast<const form::Tree&>(e), at.box, ctx);
        // False lets the caller offer the wheel to a parent. With a bar the answer is true even at
        // either end, so the surroundings do not start to scroll there.
        if (!L.bar) return false;
        int& top = ctx.views().topRow(&e);
        // Positive steps scroll towards the first row, three rows each: top 10 with 1 step gives
        // 7.
        top = std::clamp(top - 3 * steps, 0, L.barModel.high);
        return true;
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeTreePainter() { return std::make_unique<TreePainter>(); }

// The entry's text box, stretched so that a short text still gets at least 80 scaled pixels, then
// cut to the view. Empty when the entry is not shown, is scrolled out, or is only the partly
// visible row at the foot.
QRect treeLabelRect(const form::Tree& tree, int32_t entry, const Placement& at, const RenderContext& ctx)
{
    const TreeLayout L = layout(tree, at.box, ctx);
    for (std::size_t i = 0; i < L.rows.size(); ++i) {
        if (L.rows[i].entry != entry) continue;
        if (static_cast<int>(i) < L.top || static_cast<int>(i) >= L.top + L.fitting) return {};
        QRect r = textRect(tree, L, i, ctx);
        r.setRight(std::max(r.right(), r.left() + ctx.scaled(80)));
        return r.intersected(L.view());
    }
    return {};
}

QRect treeEntryRect(const form::Tree& tree, int32_t entry, const Placement& at, const RenderContext& ctx)
{
    const TreeLayout L = layout(tree, at.box, ctx);
    for (std::size_t i = 0; i < L.rows.size(); ++i) {
        if (L.rows[i].entry != entry) continue;
        // Takes in the partly visible row at the foot, unlike treeLabelRect: with top 0 and 5 rows
        // fitting, row 5 has a box here and none there.
        if (static_cast<int>(i) < L.top || static_cast<int>(i) > L.top + L.fitting) return {};
        return L.rowRect(i) & L.inner;
    }
    return {};
}

}  // namespace quv::qt
