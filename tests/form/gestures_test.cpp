/*
 * Plays user gestures on a grid, a tree and a scroll bar and checks which signals they raise and
 * in what order. A gesture fails with 5 unless its widget is on a form, shown and enabled, and one
 * that succeeds gives the widget the focus. pressKey sends a key to keyPreview, then to the
 * focused widget's keyDown, then to the widget's own handling, and a handler stops it by setting
 * the key to 0. Tab moves the focus before any of these is asked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "form/form.h"
#include "form/grid.h"
#include "form/keycodes.h"
#include "form/scrollbar.h"
#include "form/tree.h"

namespace quv::form {
namespace {

using test::failureOf;

// A frame with a grid (1 fixed row and column, 4 × 3), a tree and a scroll bar, as the
// detail views hold them.
struct Fixture {
    Form form{"QuvDiagDisplay", 7800, 5850};
    Panel frame{"frmConfView", PanelKind::Frame, &form.root()};
    Grid grid{"grdGlobal", &frame};
    Tree tree{"trvConfQuv", &frame};
    ScrollBar bar{"VScroll1", Orientation::Vertical, &form.root()};
    std::vector<std::string> log;
    Fixture()
    {
        grid.setGeometry(600, 800, 2860, 3143);
        grid.setCols(3);
        grid.setRows(4);
        grid.rowColChange.connect([this] { log.push_back("cell " + std::to_string(grid.Row()) + "," + std::to_string(grid.Col())); });
        grid.gotFocus.connect([this] { log.push_back("grid focus"); });
        // Entries are numbered from 1 in the order they are added: Root 1, Global 2, ErrColor 3,
        // Nodes 4. The tests address them by these numbers, so a new entry belongs at the end, and
        // the checks that entry 5 is missing would then have to change.
        tree.Add("", "Root", "Value");
        tree.Add("Root", "Global", "Global");
        tree.Add("Global", "ErrColor", "2");
        tree.Add("Root", "Nodes", "Nodes");
        tree.selectionChanged.connect([this] { log.push_back("select " + std::to_string(tree.SelectedItem())); });
        tree.gotFocus.connect([this] { log.push_back("tree focus"); });
        bar.setMin(1);
        bar.setMax(100);
        bar.setValue(1);
        bar.setSmallChange(3);
        bar.setLargeChange(33);
        // Connected last, so that setting the range and the value above leaves nothing in the log.
        bar.change.connect([this] { log.push_back("change " + std::to_string(bar.Value())); });
    }
};

TEST(Gestures, AClickOnAGridCellMovesTheFocusFirstThenTheCell)
{
    Fixture f;
    f.grid.userClick(2, 2);
    EXPECT_EQ(f.log, (std::vector<std::string>{"grid focus", "cell 2,2"}));
    EXPECT_EQ(f.form.focused(), &f.grid);
    // The first two cells are headings and are named in the message. The other two lie outside the
    // 4 × 3 grid, where rows end at 3 and columns start at 0, and get the plain text. The number
    // is 380 for all four.
    struct Case {
        int32_t r, c;
        const char* description;
    } refused[] = {
        {0, 1, "Invalid property value: cell 0,1 of grdGlobal is a heading"},
        {1, 0, "Invalid property value: cell 1,0 of grdGlobal is a heading"},
        {4, 1, "Invalid property value"},
        {1, -1, "Invalid property value"},
    };
    for (const auto& c : refused) {
        try {
            f.grid.userClick(c.r, c.c);
            // A click that returns normally would skip the checks in the catch block, so it has to
            // be reported here.
            ADD_FAILURE() << c.r << "," << c.c << " was taken";
        } catch (const Failure& e) {
            EXPECT_EQ(e.number(), 380);
            EXPECT_EQ(e.description(), c.description);
        }
    }
    EXPECT_EQ(f.grid.Row(), 2);
    EXPECT_EQ(f.grid.Col(), 2);
}

TEST(Gestures, OnlyShownEnabledWidgetsCanBeClicked)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> prepare;
    } cases[] = {
        {"hidden frame", [](Fixture& f) { f.frame.setVisible(false); }},
        {"disabled frame", [](Fixture& f) { f.frame.setEnabled(false); }},
        {"hidden widgets", [](Fixture& f) { f.grid.setVisible(false); f.tree.setVisible(false); f.bar.setVisible(false); }},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.prepare(f);
        // Drops whatever the preparation may have logged, so that an entry found later can only
        // come from a refused gesture.
        f.log.clear();
        EXPECT_EQ(failureOf([&] { f.grid.userClick(1, 1); }), 5) << c.name;
        EXPECT_EQ(failureOf([&] { f.tree.userClick(2); }), 5) << c.name;
        EXPECT_EQ(failureOf([&] { (void)f.tree.userStartLabelEdit(); }), 5) << c.name;
        EXPECT_TRUE(f.log.empty()) << c.name;
        EXPECT_EQ(f.form.focused(), nullptr) << c.name;
    }
    Fixture f;
    f.bar.setEnabled(false);
    EXPECT_EQ(failureOf([&] { f.bar.userArrow(+1); }), 5);
    try {
        f.form.userClick(f.bar);
    } catch (const Failure& e) {
        EXPECT_EQ(e.description(), "Invalid procedure call or argument: VScroll1 is hidden or disabled");
    }
    Grid loose("grdLoose");
    EXPECT_EQ(failureOf([&] { loose.userClick(1, 1); }), 5) << "a widget on no form";
}

TEST(Gestures, EachScrollBarGestureChangesTheValueOnce)
{
    Fixture f;
    // Step by step from 1: 1 + 3 = 4, 4 + 33 = 37, the thumb goes to 90, 90 + 33 is cut to the
    // maximum of 100, and 100 - 3 = 97.
    f.bar.userArrow(+1);
    f.bar.userTrough(+1);
    f.bar.userThumbRelease(90);
    f.bar.userTrough(+1);  // stops at the end
    f.bar.userArrow(-1);
    EXPECT_EQ(f.log, (std::vector<std::string>{"change 4", "change 37", "change 90", "change 100", "change 97"}));
    EXPECT_EQ(f.form.focused(), &f.bar);
    f.log.clear();
    // Unlike the trough, which stops at the end of the range, a thumb position beyond the maximum
    // is refused with 380 and the value stays at 97.
    EXPECT_EQ(failureOf([&] { f.bar.userThumbRelease(101); }), 380);
    f.bar.userThumbRelease(97);
    EXPECT_TRUE(f.log.empty()) << "a release where the thumb was changes nothing";
}

TEST(Gestures, AClickOnATreeEntrySelectsItAndASecondClickMayStartAnEdit)
{
    // LabelEdit 0 lets a second click on the selected entry start an edit. With 1 only code can
    // start one, through StartLabelEdit.
    struct Case {
        int16_t labelEdit;
        bool edits;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        Fixture f;
        f.tree.setLabelEdit(c.labelEdit);
        int asked = 0;
        f.tree.beforeLabelEdit.connect([&](int16_t&) { ++asked; });
        // A tree without a selection selects entry 1 when it gets the focus. The click selects
        // entry 2 first, which keeps an extra "select 1" out of the log.
        f.tree.userClick(2);
        EXPECT_EQ(f.log, (std::vector<std::string>{"select 2", "tree focus"})) << "selected before the focus selects entry 1";
        EXPECT_EQ(f.tree.editing(), 0) << "the first click only selects";
        f.tree.userClick(2);
        EXPECT_EQ(f.tree.editing(), c.edits ? 2 : 0) << c.labelEdit;
        EXPECT_EQ(asked, c.edits ? 1 : 0) << c.labelEdit;
        // Ends the edit the second click may have started, so both cases go on from the same
        // state. With LabelEdit 1 no edit is open here, and the call must cope with that.
        f.tree.CancelLabelEdit();
        EXPECT_EQ(f.tree.userStartLabelEdit(), c.edits) << "refused while LabelEdit is manual";
        EXPECT_EQ(failureOf([&] { f.tree.userClick(5); }), 5) << "no entry 5 to click";
        EXPECT_EQ(failureOf([&] { f.tree.userClick(0); }), 5);
        f.tree.CancelLabelEdit();
        EXPECT_TRUE(f.tree.StartLabelEdit()) << "code may start an edit either way";
    }
}

TEST(Gestures, AClickOnAnExpanderOpensOrClosesTheEntryAndKeepsTheSelection)
{
    Fixture f;
    // With an entry already selected, taking the focus selects nothing, so the log below holds the
    // focus alone. Selecting entry 2 does not open its parent either: the first toggle still finds
    // Root closed.
    f.tree.setSelectedItem(2);
    f.log.clear();
    f.tree.userToggleExpanded(1);
    EXPECT_TRUE(f.tree.entry(1).Expanded);
    EXPECT_EQ(f.form.focused(), &f.tree);
    EXPECT_EQ(f.tree.SelectedItem(), 2);
    EXPECT_EQ(f.log, std::vector<std::string>{"tree focus"});
    f.tree.userToggleExpanded(1);
    EXPECT_FALSE(f.tree.entry(1).Expanded);
    // ErrColor exists but has no children, so the gesture is accepted and changes nothing, while a
    // number without an entry fails.
    f.tree.userToggleExpanded(3);
    EXPECT_FALSE(f.tree.entry(3).Expanded) << "an entry without children has nothing to open";
    EXPECT_EQ(failureOf([&] { f.tree.userToggleExpanded(5); }), 5);
    f.tree.setVisible(false);
    EXPECT_EQ(failureOf([&] { f.tree.userToggleExpanded(1); }), 5);
}

TEST(Gestures, TheGridsLastTopRowEndsTheRangeOfItsScrollBar)
{
    Fixture f;
    f.grid.setRows(20);
    f.grid.setHeight(240 * 6);  // the heading row and five rows
    // Rows 15 to 19 fill the five places below the heading, so 20 - 5 = 15 is the last row that
    // can be on top. A higher TopRow is pulled back to it, not refused.
    EXPECT_EQ(f.grid.lastTopRow(), 15);
    f.grid.setTopRow(19);
    EXPECT_EQ(f.grid.TopRow(), 15);
    f.grid.setRows(3);
    EXPECT_EQ(f.grid.lastTopRow(), 1) << "every row fits";
}

TEST(Gestures, ArrowKeysMoveTheGridsCurrentCellWithinTheScrollingCells)
{
    Fixture f;
    f.grid.userClick(1, 1);
    f.log.clear();
    // Ten keys give seven moves. The third Down and the second Right stop at the last row and
    // column, and Home finds the cell already in column 1, the first that scrolls. From 2,1 End
    // then goes to 2,2 and PageUp to 1,2.
    const int16_t keys[] = {key::Down, key::Down, key::Down, key::Right, key::Right, key::Up, key::Left, key::Home, key::End, key::PageUp};
    for (int16_t k : keys) f.form.pressKey(k);
    EXPECT_EQ(f.log, (std::vector<std::string>{"cell 2,1", "cell 3,1", "cell 3,2", "cell 2,2", "cell 2,1", "cell 2,2", "cell 1,2"}));
    // A handler that swallows the key leaves the cell where it is; the preview hears it first.
    std::vector<std::string> heard;
    f.form.keyPreview.connect([&](int16_t&, int16_t) { heard.push_back("preview"); });
    f.grid.keyDown.connect([&](int16_t& k, int16_t) {
        heard.push_back("grid");
        k = 0;
    });
    f.form.pressKey(key::Down);
    EXPECT_EQ(heard, (std::vector<std::string>{"preview", "grid"}));
    EXPECT_EQ(f.grid.Row(), 1);
    // A key the preview swallows reaches neither the widget's handlers nor its own handling.
    heard.clear();
    // Connected after the recording preview handler, which therefore still hears the key before it
    // is set to 0 here.
    f.form.keyPreview.connect([&](int16_t& k, int16_t) { k = 0; });
    f.form.pressKey(key::Down);
    EXPECT_EQ(heard, std::vector<std::string>{"preview"});
}

TEST(Gestures, ArrowKeysWalkTheShownTreeEntriesAndExpandOrCollapse)
{
    Fixture f;
    f.form.setFocus(f.tree);  // selects entry 1
    std::vector<int32_t> seen;
    // Root starts closed, so Down stays on 1. The four Rights open Root, go to 2, open Global and
    // go to 3. Down reaches 4, Left returns to the parent 1, and Left again closes Root. Up and
    // End then have only entry 1 to land on.
    const int16_t keys[] = {key::Down, key::Right, key::Right, key::Right, key::Right, key::Down, key::Left, key::Left, key::Up, key::End};
    for (int16_t k : keys) {
        f.form.pressKey(k);
        seen.push_back(f.tree.SelectedItem());
    }
    // Down below the last shown entry stays; Right expands, Right again goes to the first child;
    // Left goes to the parent, Left again collapses it.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 2, 2, 3, 4, 1, 1, 1, 1}));
    EXPECT_FALSE(f.tree.entry(1).Expanded) << "Left on the expanded root collapsed it";
    int16_t enterSeen = 0;
    f.tree.keyDown.connect([&](int16_t& k, int16_t) { enterSeen = k; });
    f.form.pressKey(key::Return);
    EXPECT_EQ(enterSeen, key::Return) << "Enter is left to the keyDown handlers";
    EXPECT_EQ(f.tree.editing(), 0);
}

TEST(Gestures, TabMovesTheFocusAlongTheTabOrderAndReachesNoHandler)
{
    Fixture f;
    f.grid.setTabIndex(0);
    f.tree.setTabIndex(1);
    f.bar.setTabIndex(2);
    int previews = 0;
    f.form.keyPreview.connect([&](int16_t&, int16_t) { ++previews; });
    // Nothing has the focus yet, so the first Tab goes to the lowest TabIndex, the grid.
    f.form.pressKey(key::Tab);
    EXPECT_EQ(f.form.focused(), &f.grid);
    f.form.pressKey(key::Tab);
    EXPECT_EQ(f.form.focused(), &f.tree);
    f.form.pressKey(key::Tab, key::ShiftMask);
    EXPECT_EQ(f.form.focused(), &f.grid);
    EXPECT_EQ(previews, 0);
}

}  // namespace
}  // namespace quv::form
