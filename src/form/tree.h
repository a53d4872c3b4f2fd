#pragma once
// A tree of entries, each with a key (unique within the tree when not empty), a text, a parent,
// an image of the tree's image list and an expanded state. Entries are numbered 1..Count in the
// order they were added; each is added as the last child of its parent. Label editing asks
// handlers before it begins and before the new text is taken, and either may cancel.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "form/element.h"
#include "form/styles.h"
#include "form/properties.h"

namespace quv::form {

struct TreeEntry {
    std::string Key;
    std::string Text;
    int32_t parent = 0;  // entry number of the parent, 0 for a top-level entry
    int16_t Image = 0;   // 1-based index into the image list, 0 for none
    bool Expanded = false;
};

class Tree : public Element {
public:
    explicit Tree(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "Tree"; }
    bool canTakeFocus() const override { return true; }

    int32_t Count() const noexcept { return static_cast<int32_t>(entries_.size()); }
    // Entry number i (1..Count), else failure 9.
    const TreeEntry& entry(int32_t i) const;
    // The entry number of key (compared without regard to ASCII letter case), 0 when absent.
    int32_t find(std::string_view key) const;
    // The entry number of key; failure 5 when absent.
    int32_t indexOf(std::string_view key) const;

    // Adds an entry as the last child of parentKey (empty: a top-level entry) and returns its
    // number. A key already in the tree fails with 457, an unknown parent with 5.
    int32_t Add(std::string_view parentKey, std::string key, std::string text, int16_t image = 0);
    void Clear();

    void setText(int32_t i, std::string text);
    void setImage(int32_t i, int16_t image);
    void setExpanded(int32_t i, bool expanded);
    // Expands every ancestor of entry i, so that it can be seen.
    void EnsureVisible(int32_t i);

    // Relatives of entry i as entry numbers, 0 for none.
    int32_t parentOf(int32_t i) const { return entry(i).parent; }
    int32_t firstChild(int32_t i) const;
    int32_t lastChild(int32_t i) const;
    int32_t childCount(int32_t i) const;
    int32_t nextSibling(int32_t i) const;
    int32_t previousSibling(int32_t i) const;
    int32_t lastSibling(int32_t i) const;

    // The selected entry's number, 0 for none.
    int32_t SelectedItem() const noexcept { return selected_; }
    void setSelectedItem(int32_t i);

    // The name of the image list the entries' images index.
    const std::string& ImageList() const noexcept { return imageList_; }
    void setImageList(std::string name) { assign(imageList_, name, prop::ImageList); }
    // 0 automatic (the user may start editing the selected entry), 1 manual (code only).
    int16_t LabelEdit() const noexcept { return labelEdit_; }
    void setLabelEdit(int16_t v) { assignInRange(labelEdit_, v, int16_t{0}, int16_t{1}, prop::LabelEdit); }
    void setLabelEdit(LabelEditCode v) { setLabelEdit(code(v)); }

    // Begins editing the selected entry's text. beforeLabelEdit may cancel (set its argument
    // non-zero). Returns whether editing began; false when nothing is selected.
    bool StartLabelEdit();
    // The entry being edited, 0 when none.
    int32_t editing() const noexcept { return editing_; }
    // Ends editing with text: afterLabelEdit may replace the text or cancel; unless cancelled the
    // entry takes the text. Does nothing when no edit is going on.
    void EndLabelEdit(std::string text);
    // Ends editing and keeps the old text; afterLabelEdit is not asked.
    void CancelLabelEdit();

    Signal<int16_t&> beforeLabelEdit;              // (Cancel)
    Signal<std::string&, int16_t&> afterLabelEdit;  // (NewString, Cancel)
    Signal<> selectionChanged;

    void writeProperties(JsonWriter& w) const override;

private:
    void focusReceived() override;
    TreeEntry& entryRef(int32_t i);

    std::vector<TreeEntry> entries_;
    int32_t selected_ = 0;
    int32_t editing_ = 0;
    std::string imageList_;
    int16_t labelEdit_ = 0;
};

}  // namespace quv::form
