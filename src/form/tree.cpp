/*
 * Stores the entries in one flat vector in which a parent always precedes its children, and
 * derives relatives and display order by scanning it. Entry numbers are vector positions plus one,
 * and 0 stands for none. Changes to entries notify the Nodes property first and then emit the
 * specific signal. User gestures check that the tree can be reached, then use the same selection,
 * expansion and editing methods as code does. Selection and editing are linked: moving the
 * selection cancels an open edit.
 */
#include "form/tree.h"

#include <algorithm>

#include "form/form.h"
#include "form/formfailures.h"
#include "form/keycodes.h"
#include "form/properties.h"
#include "support/json.h"
#include "support/text.h"

namespace quv::form {

Tree::Tree(std::string name, Element* parent) : Element(std::move(name), parent) { setTabStop(true); }

const TreeEntry& Tree::entry(int32_t i) const
{
    // The bounds check that the relatives and the entry setters rely on; entry 1 is element 0.
    if (i < 1 || i > Count()) fail(errTreeIndexOutOfBounds);
    return entries_[static_cast<std::size_t>(i - 1)];
}

TreeEntry& Tree::entryRef(int32_t i) { return const_cast<TreeEntry&>(entry(i)); }

int32_t Tree::find(std::string_view key) const
{
    // An empty key matches nothing, so many entries may go without one, but none of them can be
    // looked up or named as a parent.
    if (key.empty()) return 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (equalsIgnoreCase(entries_[i].Key, key)) return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t Tree::indexOf(std::string_view key) const
{
    const int32_t i = find(key);
    if (i == 0) fail(errTreeElementNotFound);
    return i;
}

int32_t Tree::Add(std::string_view parentKey, std::string key, std::string text, int16_t image)
{
    // Parent, key and image are all checked before the push, so a refused Add leaves the tree as
    // it was. As the parent must already exist, its number is lower than the new entry's.
    const int32_t parent = parentKey.empty() ? 0 : indexOf(parentKey);
    if (find(key) != 0) fail(errTreeKeyNotUnique);
    if (image < 0) fail(errInvalidProperty);
    entries_.push_back({std::move(key), std::move(text), parent, image, false});
    notify(prop::Nodes);
    entryAdded.emit(Count());
    return Count();
}

void Tree::Clear()
{
    if (entries_.empty()) return;
    // Reset before the entries go, so that the setSelectedItem(0) below finds no edit to cancel.
    editing_ = 0;
    entries_.clear();
    notify(prop::Nodes);
    entriesReset.emit();
    setSelectedItem(0);
}

void Tree::setText(int32_t i, std::string text)
{
    TreeEntry& e = entryRef(i);
    // An equal text returns without a notification; setImage and setExpanded do the same.
    if (e.Text == text) return;
    e.Text = std::move(text);
    changedEntry(i);
}

void Tree::setImage(int32_t i, int16_t image)
{
    if (image < 0) fail(errInvalidProperty);
    TreeEntry& e = entryRef(i);
    if (e.Image == image) return;
    e.Image = image;
    changedEntry(i);
}

void Tree::setExpanded(int32_t i, bool expanded)
{
    TreeEntry& e = entryRef(i);
    if (e.Expanded == expanded) return;
    e.Expanded = expanded;
    changedEntry(i);
}

void Tree::changedEntry(int32_t i)
{
    // Takes a number rather than a reference, since a handler that adds entries can make the
    // vector reallocate.
    notify(prop::Nodes);
    entryChanged.emit(i);
}

void Tree::EnsureVisible(int32_t i)
{
    // Starts at the parent, so entry i itself is not expanded. Parent numbers fall with each step,
    // which ends the loop at 0.
    for (int32_t p = parentOf(i); p != 0; p = parentOf(p)) setExpanded(p, true);
}

int32_t Tree::firstChild(int32_t i) const
{
    (void)entry(i);
    // Children have higher numbers than their parent, so the scan can start after i.
    for (int32_t k = i + 1; k <= Count(); ++k)
        if (entries_[static_cast<std::size_t>(k - 1)].parent == i) return k;
    return 0;
}

int32_t Tree::lastChild(int32_t i) const
{
    (void)entry(i);
    for (int32_t k = Count(); k > i; --k)
        if (entries_[static_cast<std::size_t>(k - 1)].parent == i) return k;
    return 0;
}

int32_t Tree::childCount(int32_t i) const
{
    (void)entry(i);
    int32_t n = 0;
    // Counts direct children only, not deeper descendants.
    for (const auto& e : entries_)
        if (e.parent == i) ++n;
    return n;
}

int32_t Tree::nextSibling(int32_t i) const
{
    // Top-level entries share parent 0 and so count as siblings of each other.
    const int32_t p = parentOf(i);
    for (int32_t k = i + 1; k <= Count(); ++k)
        if (entries_[static_cast<std::size_t>(k - 1)].parent == p) return k;
    return 0;
}

int32_t Tree::previousSibling(int32_t i) const
{
    const int32_t p = parentOf(i);
    for (int32_t k = i - 1; k >= 1; --k)
        if (entries_[static_cast<std::size_t>(k - 1)].parent == p) return k;
    return 0;
}

int32_t Tree::lastSibling(int32_t i) const
{
    // Returns i itself when no sibling follows, so unlike the other relatives the result is not 0.
    int32_t last = i;
    for (int32_t k = nextSibling(i); k != 0; k = nextSibling(k)) last = k;
    return last;
}

void Tree::setSelectedItem(int32_t i)
{
    // Validated before anything changes, so a bad number leaves both the selection and an open
    // edit alone.
    if (i != 0) (void)entry(i);
    if (i == selected_) return;
    // Cancelled while selected_ still holds the old entry, so Editing handlers run before the
    // selection moves.
    if (editing_ != 0) CancelLabelEdit();
    selected_ = i;
    notify(prop::SelectedItem);
    selectionChanged.emit();
}

bool Tree::StartLabelEdit()
{
    if (selected_ == 0) return false;
    int16_t cancel = 0;
    beforeLabelEdit.emit(cancel);
    if (cancel != 0) return false;
    editing_ = selected_;
    notify(prop::Editing);
    return true;
}

void Tree::EndLabelEdit(std::string text)
{
    if (editing_ == 0) return;
    const int32_t i = editing_;
    int16_t cancel = 0;
    // Handlers get text by reference, so whatever they write into it is what setText stores below.
    afterLabelEdit.emit(text, cancel);
    // A handler may have cleared the tree or moved on to another edit.
    if (editing_ != i) return;
    // Cleared before setText, so handlers of entryChanged see the edit as finished.
    editing_ = 0;
    notify(prop::Editing);
    if (cancel == 0) setText(i, std::move(text));
}

void Tree::CancelLabelEdit()
{
    if (editing_ == 0) return;
    editing_ = 0;
    notify(prop::Editing);
}

void Tree::userReach()
{
    Form* f = form();
    if (!f) fail(errInvalidCall);
    f->requireUserReach(*this);
}

void Tree::userClick(int32_t i)
{
    userReach();
    if (i < 1 || i > Count()) fail(errInvalidCall);
    Form& f = *form();
    // Read before the two calls below, which select the entry and bring the focus and would make
    // it true for a first click. With the tree focused and entry 3 selected, a click on 3 asks for
    // an edit, while a click on 4 only selects.
    const bool again = i == selected_ && f.focused() == this;
    // Selected before the focus arrives, so that the focus does not select the first entry.
    setSelectedItem(i);
    f.userClick(*this);
    // A click on the entry already being edited does not ask beforeLabelEdit again.
    if (again && editing_ == 0) userStartLabelEdit();
}

bool Tree::userStartLabelEdit()
{
    userReach();
    if (labelEdit_ == code(LabelEditCode::Manual)) return false;
    return StartLabelEdit();
}

void Tree::userToggleExpanded(int32_t i)
{
    userReach();
    if (i < 1 || i > Count()) fail(errInvalidCall);
    form()->userClick(*this);
    // An entry without children keeps its Expanded state.
    if (firstChild(i) != 0) setExpanded(i, !entry(i).Expanded);
}

std::vector<int32_t> Tree::shownEntries() const
{
    std::vector<int32_t> order;
    // The lambda receives itself as self in order to recurse. If 1 and 2 are top-level and 3 is a
    // child of 1, the order is 1, 3, 2 when 1 is expanded and 1, 2 when it is collapsed.
    const auto walk = [&](auto&& self, int32_t parent) -> void {
        for (int32_t k = 1; k <= Count(); ++k) {
            const TreeEntry& e = entries_[static_cast<std::size_t>(k - 1)];
            if (e.parent != parent) continue;
            order.push_back(k);
            // Below a collapsed entry the walk stops, even if entries deeper down are expanded.
            if (e.Expanded) self(self, k);
        }
    };
    walk(walk, 0);
    return order;
}

void Tree::defaultKey(int16_t keyCode, int16_t /*shift*/)
{
    // As the system's tree view: Up and Down walk the shown entries, Home and End go to the
    // first and last; Right expands a collapsed parent or goes to the first child of an
    // expanded one; Left collapses an expanded parent or goes to the parent; F2 asks for a
    // label edit. Return is left to the keyDown handlers.
    if (keyCode == key::F2) {
        userStartLabelEdit();
        return;
    }
    const std::vector<int32_t> shown = shownEntries();
    if (shown.empty()) return;
    const auto at = std::find(shown.begin(), shown.end(), selected_);
    // Reached with nothing selected or with the selection hidden under a collapsed ancestor. The
    // four movement keys then all go to the first shown entry, End included.
    if (at == shown.end()) {
        if (keyCode == key::Up || keyCode == key::Down || keyCode == key::Home || keyCode == key::End) setSelectedItem(shown.front());
        return;
    }
    switch (keyCode) {
    case key::Up:
        // At the first entry Up stays put, as Down does at the last; there is no wrapping.
        if (at != shown.begin()) setSelectedItem(*std::prev(at));
        break;
    case key::Down:
        if (std::next(at) != shown.end()) setSelectedItem(*std::next(at));
        break;
    case key::Home: setSelectedItem(shown.front()); break;
    case key::End: setSelectedItem(shown.back()); break;
    case key::Right:
        if (firstChild(selected_) == 0) break;
        if (!entry(selected_).Expanded) setExpanded(selected_, true);
        else setSelectedItem(firstChild(selected_));
        break;
    case key::Left:
        // A leaf or an already collapsed entry moves to its parent; at the top level nothing
        // happens.
        if (firstChild(selected_) != 0 && entry(selected_).Expanded) setExpanded(selected_, false);
        else if (parentOf(selected_) != 0) setSelectedItem(parentOf(selected_));
        break;
    default: break;
    }
}

void Tree::focusReceived()
{
    // As the system's tree view does: receiving the focus with nothing selected selects the
    // first entry, so the keyboard has something to move.
    if (selected_ == 0 && !entries_.empty()) setSelectedItem(1);
}

void Tree::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key(prop::ImageList).value(imageList_);
    w.key(prop::LabelEdit).value(labelEdit_);
    // Selection, edited entry and parents are written as keys rather than entry numbers, with null
    // for none.
    w.key(prop::SelectedItem);
    if (selected_ == 0) w.null();
    else w.value(entries_[static_cast<std::size_t>(selected_ - 1)].Key);
    w.key(prop::Editing);
    if (editing_ == 0) w.null();
    else w.value(entries_[static_cast<std::size_t>(editing_ - 1)].Key);
    w.key(prop::Nodes).beginArray();
    for (const auto& e : entries_) {
        w.beginObject();
        w.key(prop::Key).value(e.Key);
        w.key(prop::Text).value(e.Text);
        w.key(prop::Parent);
        if (e.parent == 0) w.null();
        else w.value(entries_[static_cast<std::size_t>(e.parent - 1)].Key);
        w.key(prop::Image).value(e.Image);
        w.key(prop::Expanded).value(e.Expanded);
        w.endObject();
    }
    w.endArray();
    writeFont(w, font_);
}

}  // namespace quv::form
