/*
 * Exercises the tree as a flat list of entries numbered from 1 in the order they were added and
 * linked by parent keys, with 0 meaning no entry. Most tests start from Fixture, which builds the
 * tree drawn below. They cover key lookup, the relations between entries, expanding, label editing
 * with its before and after handlers, clearing, and what the focus does to the selection.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/quvtest.h"
#include "form/form.h"
#include "form/tree.h"

namespace quv::form {
namespace {

using test::failureOf;

// Root
// ├─ Global
// │  ├─ IconPath
// │  │  └─ C:\ICONS
// │  └─ Color
// │     └─ ErrColor
// └─ NodeTypes
struct Fixture {
    Tree tree{"trvConfQuv"};
    Fixture()
    {
        // A parent has to be added before its children, because Add looks the parent's key up at
        // once. The order also fixes the indices: Root is 1, Global 2, IconPath 3, Color 5 and
        // NodeTypes 7.
        tree.Add("", "Root", "Value");
        tree.Add("Root", "Global", "Global");
        tree.Add("Global", "IconPath", "Icon path");
        tree.Add("IconPath", "C:\\ICONS", "C:\\ICONS");
        tree.Add("Global", "Color", "Colours");
        tree.Add("Color", "ErrColor", "Error colour", 3);
        tree.Add("Root", "NodeTypes", "Node types");
    }
    // Uses indexOf, which fails for an unknown key, so a mistyped key stops the test instead of
    // passing on 0 as find would.
    int32_t at(const char* key) const { return tree.indexOf(key); }
};

TEST(Tree, KeysAreUniqueWithoutRegardToCaseAndParentsMustExist)
{
    Fixture f;
    EXPECT_EQ(failureOf([&] { f.tree.Add("Root", "GLOBAL", "again"); }), 35602);
    // The key is new here, so only the missing parent can be the reason to refuse.
    EXPECT_EQ(failureOf([&] { f.tree.Add("Nowhere", "New", "x"); }), 35601);
    EXPECT_EQ(f.tree.Count(), 7) << "refused entries are not added";
    // Entries without a key are allowed any number of times; they cannot be looked up.
    f.tree.Add("NodeTypes", "", "a");
    f.tree.Add("NodeTypes", "", "b");
    EXPECT_EQ(f.tree.childCount(f.at("NodeTypes")), 2);
    // Two entries with an empty key exist by now, and still the lookup answers 0.
    EXPECT_EQ(f.tree.find(""), 0);
}

TEST(Tree, RelativesFollowTheOrderOfAdding)
{
    Fixture f;
    const int32_t global = f.at("Global");
    EXPECT_EQ(f.tree.parentOf(f.at("Color")), global);
    EXPECT_EQ(f.tree.firstChild(global), f.at("IconPath"));
    EXPECT_EQ(f.tree.lastChild(global), f.at("Color"));
    // Siblings are the entries with the same parent, not neighbours by index: between IconPath at
    // 3 and Color at 5 lies a child of IconPath.
    EXPECT_EQ(f.tree.nextSibling(f.at("IconPath")), f.at("Color"));
    EXPECT_EQ(f.tree.nextSibling(f.at("Color")), 0);
    EXPECT_EQ(f.tree.previousSibling(f.at("NodeTypes")), global);
    EXPECT_EQ(f.tree.previousSibling(global), 0);
    EXPECT_EQ(f.tree.lastSibling(global), f.at("NodeTypes"));
    EXPECT_EQ(f.tree.firstChild(f.at("ErrColor")), 0);
    EXPECT_EQ(f.tree.parentOf(f.at("Root")), 0);
    // Seven entries make 8 the first index past the end. Asking for a relative that does not exist
    // answers 0, but asking for an entry or key that does not exist fails.
    EXPECT_EQ(failureOf([&] { (void)f.tree.entry(8); }), 35600);
    EXPECT_EQ(failureOf([&] { (void)f.tree.indexOf("Nowhere"); }), 35601);
}

TEST(Tree, EnsureVisibleExpandsEveryAncestorAndNothingElse)
{
    Fixture f;
    f.tree.EnsureVisible(f.at("ErrColor"));
    EXPECT_TRUE(f.tree.entry(f.at("Root")).Expanded);
    EXPECT_TRUE(f.tree.entry(f.at("Global")).Expanded);
    EXPECT_TRUE(f.tree.entry(f.at("Color")).Expanded);
    // The entry itself stays collapsed: making it visible needs only its ancestors open.
    EXPECT_FALSE(f.tree.entry(f.at("ErrColor")).Expanded);
    EXPECT_FALSE(f.tree.entry(f.at("IconPath")).Expanded);
}

TEST(Tree, LabelEditAsksBeforeAndAfterAndEitherMayCancel)
{
    struct Case {
        const char* name;
        bool cancelBefore;
        bool cancelAfter;
        const char* replacement;  // nullptr: keep the typed text
        bool started;
        const char* text;  // of the entry afterwards
    } cases[] = {
        {"taken", false, false, nullptr, true, "typed"},
        {"refused to begin", true, false, nullptr, false, "Colours"},
        {"undone at the end", false, true, nullptr, true, "Colours"},
        {"replaced at the end", false, false, "remembered", true, "remembered"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.tree.setSelectedItem(f.at("Color"));
        // Any value other than 0 in the reference parameter cancels; -1 is the 16-bit form of true
        // used here.
        f.tree.beforeLabelEdit.connect([&](int16_t& cancel) { cancel = c.cancelBefore ? -1 : 0; });
        f.tree.afterLabelEdit.connect([&](std::string& text, int16_t& cancel) {
            // The text is passed by reference, so what the handler leaves in it is stored in place
            // of the typed text.
            if (c.replacement) text = c.replacement;
            if (c.cancelAfter) cancel = -1;
        });
        EXPECT_EQ(f.tree.StartLabelEdit(), c.started) << c.name;
        // Called even where the edit was refused. With no edit open it must change nothing, so the
        // entry keeps "Colours".
        f.tree.EndLabelEdit("typed");
        EXPECT_EQ(f.tree.entry(f.at("Color")).Text, c.text) << c.name;
        EXPECT_EQ(f.tree.editing(), 0) << c.name;
    }
}

TEST(Tree, NoEditWithoutSelectionAndMovingTheSelectionCancelsAnEdit)
{
    Fixture f;
    EXPECT_FALSE(f.tree.StartLabelEdit());
    f.tree.setSelectedItem(f.at("Color"));
    ASSERT_TRUE(f.tree.StartLabelEdit());
    f.tree.setSelectedItem(f.at("Global"));
    EXPECT_EQ(f.tree.editing(), 0);
    // The edit was already cancelled by the move, so the late text must reach neither the entry
    // that was being edited nor the one selected now.
    f.tree.EndLabelEdit("late");
    EXPECT_EQ(f.tree.entry(f.at("Color")).Text, "Colours");
    EXPECT_EQ(f.tree.entry(f.at("Global")).Text, "Global");
}

TEST(Tree, ClearDropsEntriesSelectionAndEdit)
{
    Fixture f;
    f.tree.setSelectedItem(f.at("Color"));
    f.tree.StartLabelEdit();
    f.tree.Clear();
    EXPECT_EQ(f.tree.Count(), 0);
    EXPECT_EQ(f.tree.SelectedItem(), 0);
    EXPECT_EQ(f.tree.editing(), 0);
    f.tree.Add("", "Root", "again");  // keys are free again
    // Numbering starts over at 1 after Clear, and find ignores case like the uniqueness check.
    EXPECT_EQ(f.tree.find("root"), 1);
}

TEST(Tree, ReceivingTheFocusWithNothingSelectedSelectsTheFirstEntry)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    Tree tree("trvConfQuv", &form.root());
    form.setFocus(tree);
    EXPECT_EQ(tree.SelectedItem(), 0) << "an empty tree selects nothing";
    // Takes the focus away so that the next setFocus is a new arrival; the selection is made when
    // the focus is received.
    form.clearFocus();
    tree.Add("", "Root", "Value");
    tree.Add("Root", "Global", "Global");
    tree.setSelectedItem(2);
    form.setFocus(tree);
    EXPECT_EQ(tree.SelectedItem(), 2) << "a selection stays";
    form.clearFocus();
    // Selecting 0 removes the selection, which brings back the condition for choosing entry 1 by
    // default.
    tree.setSelectedItem(0);
    form.setFocus(tree);
    EXPECT_EQ(tree.SelectedItem(), 1);
}

}  // namespace
}  // namespace quv::form
