#include "form/tree.h"

#include "form/formfailures.h"
#include "form/properties.h"
#include "support/json.h"
#include "support/text.h"

namespace quv::form {

Tree::Tree(std::string name, Element* parent) : Element(std::move(name), parent) { setTabStop(true); }

const TreeEntry& Tree::entry(int32_t i) const
{
    if (i < 1 || i > Count()) fail(errSubscript);
    return entries_[static_cast<std::size_t>(i - 1)];
}

TreeEntry& Tree::entryRef(int32_t i) { return const_cast<TreeEntry&>(entry(i)); }

int32_t Tree::find(std::string_view key) const
{
    if (key.empty()) return 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (equalsIgnoreCase(entries_[i].Key, key)) return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t Tree::indexOf(std::string_view key) const
{
    const int32_t i = find(key);
    if (i == 0) fail(errInvalidCall);
    return i;
}

int32_t Tree::Add(std::string_view parentKey, std::string key, std::string text, int16_t image)
{
    const int32_t parent = parentKey.empty() ? 0 : indexOf(parentKey);
    if (find(key) != 0) fail(errDuplicateKey);
    if (image < 0) fail(errInvalidProperty);
    entries_.push_back({std::move(key), std::move(text), parent, image, false});
    notify(prop::Nodes);
    return Count();
}

void Tree::Clear()
{
    if (entries_.empty()) return;
    editing_ = 0;
    entries_.clear();
    notify(prop::Nodes);
    setSelectedItem(0);
}

void Tree::setText(int32_t i, std::string text)
{
    TreeEntry& e = entryRef(i);
    if (e.Text == text) return;
    e.Text = std::move(text);
    notify(prop::Nodes);
}

void Tree::setImage(int32_t i, int16_t image)
{
    if (image < 0) fail(errInvalidProperty);
    TreeEntry& e = entryRef(i);
    if (e.Image == image) return;
    e.Image = image;
    notify(prop::Nodes);
}

void Tree::setExpanded(int32_t i, bool expanded)
{
    TreeEntry& e = entryRef(i);
    if (e.Expanded == expanded) return;
    e.Expanded = expanded;
    notify(prop::Nodes);
}

void Tree::EnsureVisible(int32_t i)
{
    for (int32_t p = parentOf(i); p != 0; p = parentOf(p)) setExpanded(p, true);
}

int32_t Tree::firstChild(int32_t i) const
{
    (void)entry(i);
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
    for (const auto& e : entries_)
        if (e.parent == i) ++n;
    return n;
}

int32_t Tree::nextSibling(int32_t i) const
{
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
    int32_t last = i;
    for (int32_t k = nextSibling(i); k != 0; k = nextSibling(k)) last = k;
    return last;
}

void Tree::setSelectedItem(int32_t i)
{
    if (i != 0) (void)entry(i);
    if (i == selected_) return;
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
    afterLabelEdit.emit(text, cancel);
    // A handler may have cleared the tree or moved on to another edit.
    if (editing_ != i) return;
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
}

}  // namespace quv::form
