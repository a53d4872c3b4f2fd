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
    // Entry number i (1..Count), else failure 35600 (index out of bounds).
    const TreeEntry& entry(int32_t i) const;
    // The entry number of key (compared without regard to ASCII letter case), 0 when absent.
    int32_t find(std::string_view key) const;
    // The entry number of key; failure 35601 (element not found) when absent.
    int32_t indexOf(std::string_view key) const;

    // Adds an entry as the last child of parentKey (empty: a top-level entry) and returns its
    // number. A key already in the tree fails with 35602 (key is not unique), an
    // unknown parent with 35601 (element not found).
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
    // The font of the text (default Arial 8.25 pt, as labels).
    const std::string& FontName() const noexcept { return font_.name; }
    void setFontName(std::string n) { setFontNameOf(font_, std::move(n)); }
    double FontSize() const noexcept { return font_.size; }
    void setFontSize(double pt) { setFontSizeOf(font_, pt); }
    bool FontBold() const noexcept { return font_.bold; }
    void setFontBold(bool b) { setFontBoldOf(font_, b); }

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

    // The user's click on entry i: refused with 5 while the tree is hidden or disabled (see
    // Form::userClick) or when there is no entry i. The entry is selected, then the tree takes
    // the focus (so the focus does not select the first entry). A click on the entry that was
    // selected while the tree had the focus starts a label edit when LabelEdit is automatic.
    void userClick(int32_t i);
    // The user's request to edit the selected entry (a click on it, F2): refused (false) while
    // LabelEdit is manual, else as StartLabelEdit. 5 while the tree cannot be reached.
    bool userStartLabelEdit();
    // The user's click on the expand indicator of entry i (or a double click on it): refused
    // with 5 as userClick; the tree takes the focus, then an entry with children is expanded
    // or collapsed. The selection stays.
    void userToggleExpanded(int32_t i);
    // The entries in the order they are shown, expanded parents' children below them: the
    // order the arrow keys walk.
    std::vector<int32_t> shownEntries() const;

    Signal<int16_t&> beforeLabelEdit;              // (Cancel)
    Signal<std::string&, int16_t&> afterLabelEdit;  // (NewString, Cancel)
    Signal<> selectionChanged;
    // For renderers: entryAdded(i) after entry i was added (as the last child of its parent);
    // entriesReset after Clear removed every entry; entryChanged(i) after the text, the image or
    // the expanded state of entry i changed, so that one item is updated (an open label editor
    // stays open). The property notification ("Nodes") fires as well, first.
    Signal<int32_t> entryAdded;
    Signal<> entriesReset;
    Signal<int32_t> entryChanged;

    void writeProperties(JsonWriter& w) const override;

private:
    void focusReceived() override;
    void defaultKey(int16_t keyCode, int16_t shift) override;
    void userReach();
    TreeEntry& entryRef(int32_t i);
    void changedEntry(int32_t i);

    std::vector<TreeEntry> entries_;
    int32_t selected_ = 0;
    int32_t editing_ = 0;
    std::string imageList_;
    int16_t labelEdit_ = 0;
    Font font_;
};

}  // namespace quv::form
