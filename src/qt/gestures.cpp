/*
 * Turns clicks, wheel steps and keys into calls on the form's model, holding no state of its own.
 * Mouse gestures first check that the element is shown and enabled. Setting the focus may run
 * handlers that change the model, so clickGridCell and toggleTreeEntry check their indexes after
 * it. Keys take another path: pressKey lets the form's handlers run first, then hands the code
 * they left to gridKey, treeKey or scrollKey, by the kind of the focused element.
 */
#include "qt/gestures.h"

#include <algorithm>

#include "form/form.h"
#include "form/grid.h"
#include "form/scrollbar.h"
#include "form/tree.h"
#include "qt/keycodes.h"

namespace quv::qt::gestures {

bool clickable(const form::Element& e) { return e.isShown() && e.isEffectivelyEnabled(); }

// True means the click may go on, even when the element cannot take the focus and none was set.
bool clickFocus(form::Form& f, form::Element& e)
{
    if (!clickable(e)) return false;
    if (e.canTakeFocus()) f.setFocus(e);
    return true;
}

namespace {

void gridKey(form::Grid& g, int16_t code)
{
    const int32_t r0 = g.FixedRows();
    const int32_t c0 = g.FixedCols();
    if (g.Rows() <= r0 || g.Cols() <= c0) return;
    int32_t r = std::max(g.Row(), r0);
    int32_t c = std::max(g.Col(), c0);
    // A page is the rows that fit at the default height, less the fixed rows and one more. With
    // room for 10.5 rows and one fixed row that gives 10 - 1 - 1 = 8, and a very low grid still
    // moves by 1.
    const int32_t page = std::max(1, static_cast<int32_t>(g.Height() / form::Grid::defaultRowHeight) - r0 - 1);
    switch (code) {
    case vbKeyUp: r = std::max(r0, r - 1); break;
    case vbKeyDown: r = std::min(g.Rows() - 1, r + 1); break;
    case vbKeyLeft: c = std::max(c0, c - 1); break;
    case vbKeyRight: c = std::min(g.Cols() - 1, c + 1); break;
    case vbKeyPageUp: r = std::max(r0, r - page); break;
    case vbKeyPageDown: r = std::min(g.Rows() - 1, r + page); break;
    case vbKeyHome: c = c0; break;
    case vbKeyEnd: c = g.Cols() - 1; break;
    default: return;
    }
    g.setRowCol(r, c);
}

void treeKey(form::Tree& t, int16_t code)
{
    const auto rows = visibleEntries(t);
    if (rows.empty()) return;
    const int32_t sel = t.SelectedItem();
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const VisibleEntry& v) { return v.entry == sel; });
    const std::size_t i = at == rows.end() ? 0 : static_cast<std::size_t>(at - rows.begin());
    switch (code) {
    case vbKeyUp: t.setSelectedItem(rows[i == 0 ? 0 : i - 1].entry); break;
    case vbKeyDown: t.setSelectedItem(rows[std::min(rows.size() - 1, i + 1)].entry); break;
    case vbKeyHome: t.setSelectedItem(rows.front().entry); break;
    case vbKeyEnd: t.setSelectedItem(rows.back().entry); break;
    case vbKeyLeft:
        if (sel == 0) break;
        // Left first collapses an open entry that has children; on a closed or childless one it
        // moves to the parent, and at the top level it does nothing.
        if (t.entry(sel).Expanded && t.childCount(sel) > 0) t.setExpanded(sel, false);
        else if (t.parentOf(sel) != 0) t.setSelectedItem(t.parentOf(sel));
        break;
    case vbKeyRight:
        if (sel == 0 || t.childCount(sel) == 0) break;
        if (!t.entry(sel).Expanded) t.setExpanded(sel, true);
        else t.setSelectedItem(t.firstChild(sel));
        break;
    case vbKeyF2: userStartsLabelEdit(t); break;
    default: break;
    }
}

void scrollKey(form::ScrollBar& b, int16_t code)
{
    const bool horizontal = b.orientation() == form::Orientation::Horizontal;
    switch (code) {
    case vbKeyUp: if (!horizontal) b.stepSmall(-1); break;
    case vbKeyDown: if (!horizontal) b.stepSmall(1); break;
    case vbKeyLeft: if (horizontal) b.stepSmall(-1); break;
    case vbKeyRight: if (horizontal) b.stepSmall(1); break;
    case vbKeyPageUp: b.stepLarge(-1); break;
    case vbKeyPageDown: b.stepLarge(1); break;
    default: break;
    }
}

}  // namespace

bool clickGridCell(form::Form& f, form::Grid& g, int32_t row, int32_t col)
{
    if (!clickFocus(f, g)) return false;
    if (row < g.FixedRows() || col < g.FixedCols()) return false;
    // A focus handler may have changed the grid meanwhile.
    if (row >= g.Rows() || col >= g.Cols()) return false;
    g.setRowCol(row, col);
    return true;
}

void clickTreeEntry(form::Form& f, form::Tree& t, int32_t entry)
{
    if (!clickable(t)) return;
    if (entry >= 1 && entry <= t.Count()) t.setSelectedItem(entry);
    f.setFocus(t);
}

void toggleTreeEntry(form::Form& f, form::Tree& t, int32_t entry)
{
    if (!clickable(t)) return;
    f.setFocus(t);
    if (entry < 1 || entry > t.Count() || t.childCount(entry) == 0) return;
    t.setExpanded(entry, !t.entry(entry).Expanded);
}

bool userStartsLabelEdit(form::Tree& t)
{
    if (t.LabelEdit() != 0 || !clickable(t)) return false;
    return t.StartLabelEdit();
}

void scrollArrow(form::Form& f, form::ScrollBar& bar, int direction)
{
    if (!clickFocus(f, bar)) return;
    bar.stepSmall(direction);
}

void scrollTrough(form::Form& f, form::ScrollBar& bar, int direction)
{
    if (!clickFocus(f, bar)) return;
    bar.stepLarge(direction);
}

void scrollThumbReleased(form::Form& f, form::ScrollBar& bar, int16_t value)
{
    if (!clickFocus(f, bar)) return;
    // Min may be greater than Max, and std::clamp requires its lower bound not to exceed the upper
    // one. With Min 100 and Max 0, a value of 120 becomes 100.
    const int16_t lo = std::min(bar.Min(), bar.Max());
    const int16_t hi = std::max(bar.Min(), bar.Max());
    bar.setValue(std::clamp(value, lo, hi));
}

void scrollWheel(form::ScrollBar& bar, int steps)
{
    if (!clickable(bar) || steps == 0) return;
    // Away from the user scrolls back (towards Min).
    const int direction = steps > 0 ? -1 : 1;
    for (int i = 0; i < std::abs(steps); ++i) bar.stepSmall(direction);
}

namespace {

// Compares addresses only and never reads through e, so e may point to an element that is already
// gone.
bool inTree(const form::Element& root, const form::Element* e)
{
    if (&root == e) return true;
    return std::any_of(root.children().begin(), root.children().end(), [&](const form::Element* c) { return inTree(*c, e); });
}

}  // namespace

void pressKey(form::Form& f, int16_t keyCode, int16_t shift)
{
    form::Element* target = f.focused();
    // The platform's own handling comes after every handler of the model, and only for a key
    // no handler swallowed: listen last, for this key only.
    int16_t seen = 0;
    uint64_t id = 0;
    // The listener refers to the local seen, so on an element that lives on it must be
    // disconnected before this function returns.
    if (target) id = target->keyDown.connect([&seen](int16_t& code, int16_t) { seen = code; });
    f.pressKey(keyCode, shift);
    if (!target) return;
    // A handler may have unloaded the widget; one still on the form lets go of the listener.
    if (!inTree(f.root(), target)) return;
    target->keyDown.disconnect(id);
    // seen stays 0 when the key was swallowed, and if a handler moved the focus, the key is not
    // applied to the element that lost it.
    if (seen == 0 || f.focused() != target) return;
    const std::string_view kind = target->kind();
    if (kind == "Grid") gridKey(static_cast<form::Grid&>(*target), seen);
    else if (kind == "Tree") treeKey(static_cast<form::Tree&>(*target), seen);
    else if (kind == "HScrollBar" || kind == "VScrollBar") scrollKey(static_cast<form::ScrollBar&>(*target), seen);
}

std::vector<VisibleEntry> visibleEntries(const form::Tree& t)
{
    std::vector<VisibleEntry> rows;
    // Entries name their parent by index, with 0 for the top level, so each level scans the whole
    // list and descends only into expanded entries. If 1 and 2 are at the top, 3 is a child of 1
    // and 1 is expanded, the rows are {1, 0}, {3, 1}, {2, 0}.
    const auto walk = [&](auto&& self, int32_t parent, int depth) -> void {
        for (int32_t k = 1; k <= t.Count(); ++k) {
            if (t.entry(k).parent != parent) continue;
            rows.push_back({k, depth});
            if (t.entry(k).Expanded) self(self, k, depth + 1);
        }
    };
    walk(walk, 0, 0);
    return rows;
}

}  // namespace quv::qt::gestures
