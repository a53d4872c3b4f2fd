// The configuration view: the tree, its swatches, label editing, the host's walks through it,
// the view's build and the focus handlers of the detail panel.
#include <gtest/gtest.h>

#include "config_fixture.h"
#include "form/keycodes.h"
#include "platform/inifile.h"

namespace quv {
namespace {

using config::ConfigView;
// The type numbers given to nodes(); the section names given to test::configuration() have to
// match them. In NodeTypesAndRobots the types 15, 10 and 6 take their ICON values from the entries
// for TPX, PWR and DOOR1.
constexpr uint8_t kTPX = 15, kPWR = 10, kDOOR1 = 6;

class ConfView : public test::ConfigTest {};

// Compares the whole tree with a table, row n against entry n, so the order counts as much as the
// texts: an entry added in another place shifts every row after it.
TEST_F(ConfView, TreeOfOneNodeType)
{
    nodes({kTPX});
    // The third argument becomes the error colour. The value 20 lies outside the sixteen colours,
    // so ErrVal must keep its text but get image 0.
    file(test::configuration({{"TPX", "TPX"}}, {1}, "20"));
    open();
    // An empty parent stands for an entry at the top. A colour value n from 0 to 15 has image n +
    // 1, as with "5" and image 6; 0 means no image.
    struct Row { const char* key; const char* parent; std::string text; int16_t image; };
    const Row rows[] = {
        {"Root", "", "T(QuvDiagValue)", 0},
        {"Global", "Root", "Global", 0},
        {"IconPath", "Global", "T(QuvDiagIconPath)", 0},
        {"DOVPATH\\Icons", "IconPath", "DOVPATH\\Icons", 0},
        {"Color", "Global", "T(QuvDiagColor)", 0},
        {"ErrColor", "Color", "T(QuvDiagErrColor)", 0},
        {"ErrVal", "ErrColor", "20", 0},  // no swatch beyond 15
        {"NRColor", "Color", "T(QuvDiagNRColor)", 0},
        {"NrVal", "NRColor", "5", 6},
        {"OkColor", "Color", "T(QuvDiagOkColor)", 0},
        {"OkVal", "OkColor", "3", 4},
        {"RobGroupColor", "Color", "T(QuvDiagRobGroupColor)", 0},
        {"RobGrVal", "RobGroupColor", "7", 8},
        {"NodeTypes", "Root", "T(QuvNodeTypes)", 0},
        {"TPX", "NodeTypes", "TPX", 0},
        {"ICON_TPX", "TPX", "T(QuvDiagIcon)", 0},
        {"ICON_TPX_VAL", "ICON_TPX", "TPX", 0},
        {"LABEL1_TPX", "TPX", "T(QuvDiagLabel|1)", 0},
        {"LABEL1_TPX_VAL", "LABEL1_TPX", "TPX one", 0},
        {"LABEL2_TPX", "TPX", "T(QuvDiagLabel|2)", 0},
        {"LABEL2_TPX_VAL", "LABEL2_TPX", "TPX two", 0},
        {"NOTE_TPX", "TPX", "T(QuvDiagComment)", 0},
        {"NOTE_TPX_VAL", "NOTE_TPX", "note TPX", 0},
        {"HIDE_TPX", "TPX", "T(QuvDiagHidden)", 0},
        {"HIDE_TPX_VAL", "HIDE_TPX", "5,10", 0},
        {"Robots", "Root", "Robots", 0},
        {"R_1", "Robots", "Robot 1", 0},
    };
    // This has to stop the test on a mismatch: the loop below takes its bounds from the tree, and
    // a longer tree would read past the end of rows.
    ASSERT_EQ(tree().Count(), static_cast<int32_t>(std::size(rows)));
    for (int32_t i = 1; i <= tree().Count(); ++i) {
        const auto& e = tree().entry(i);
        const Row& r = rows[i - 1];
        EXPECT_EQ(e.Key, r.key);
        // Entries are numbered from 1 and a parent of 0 means there is none, so the parent's key
        // is looked up only for other values.
        EXPECT_EQ(e.parent == 0 ? "" : tree().entry(e.parent).Key, r.parent) << r.key;
        EXPECT_EQ(e.Text, r.text) << r.key;
        EXPECT_EQ(e.Image, r.image) << r.key;
    }
    // Root and Global were scrolled into view: Root is open, Global not.
    EXPECT_TRUE(entry("Root").Expanded);
    EXPECT_FALSE(entry("Global").Expanded);
}

// Node types with the same ICON value share one entry, in order of first appearance: A, B, A gives
// A and B. The robot list ends at the first missing number, so 1, 2, 4 gives two entries, and it
// holds at most 32.
TEST_F(ConfView, NodeTypesAndRobots)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> types;
        std::vector<int> robots;
        std::vector<std::string> nodeTypes;
        std::size_t robotEntries;
    };
    std::vector<int> forty;
    for (int i = 1; i <= 40; ++i) forty.push_back(i);
    const Case cases[] = {
        {"types A, B, A", {kTPX, kPWR, kDOOR1}, {1, 2, 4}, {"A", "B"}, 2},
        {"no node", {}, {}, {}, 0},
        {"40 robots", {kPWR}, forty, {"B"}, 32},
    };
    for (const auto& c : cases) {
        nodes(c.types);
        file(test::configuration({{"TPX", "A"}, {"PWR", "B"}, {"DOOR1", "A"}}, c.robots));
        open();
        EXPECT_EQ(children("NodeTypes"), c.nodeTypes) << c.name;
        const auto robots = children("Robots");
        EXPECT_EQ(robots.size(), c.robotEntries) << c.name;
        // back() on an empty vector is undefined, so the case without robots skips this check. For
        // the others the last key must carry the count, as R_2 does for robots 1, 2 and 4.
        if (!robots.empty()) {
            EXPECT_EQ(robots.back(), "R_" + std::to_string(c.robotEntries)) << c.name;
        }
    }
}

// The number at the start of the text decides: " 7x" counts as 7 and gives image 8. A text without
// a number counts as 0 and gives image 1, while numbers below 0 or above 15 give image 0.
TEST_F(ConfView, SwatchOfAColourText)
{
    struct Case { const char* text; int16_t image; };
    const Case cases[] = {{"0", 1}, {"3", 4}, {"15", 16}, {"16", 0}, {"-1", 0}, {"abc", 1}, {"", 1},
                          {" 7x", 8}, {"2.5", 3}, {"40000", 0}};
    for (const auto& c : cases) EXPECT_EQ(ConfigView::swatchOf(c.text), c.image) << c.text;
}

// Image k shows colour number k - 1 in the colour the tiles take for it.
TEST_F(ConfView, SwatchPaletteIsTheTilePalette)
{
    // The list counts from 0 and the images from 1: k = 3 is the colour of image 4, which swatchOf
    // gives for the text "3".
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(control::DisplayForm::colorlist[k], QuvCircuit::GetColor(static_cast<int32_t>(k))) << "image " << k + 1;
}

TEST_F(ConfView, LabelEditing)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    open();
    struct Case { const char* key; const char* text; std::string shown; int16_t image; };
    const Case cases[] = {
        {"Color", "renamed", "T(QuvDiagColor)", 0},  // entries with children keep their text
        {"OkVal", "3", "3", 4},
        {"OkVal", "abc", "abc", 1},
        {"OkVal", "16", "16", 0},
        {"RobGrVal", "12", "12", 13},
        {"LABEL1_TPX_VAL", "", "", 0},  // any text for a value, an empty one too
        {"HIDE_TPX_VAL", "16", "16", 0},  // no swatch outside the colour values
    };
    // The cases share one tree and build on each other: OkVal goes from 3 to "abc" and then to
    // "16". Reordering them is fine only because the old text is read afresh in each round.
    for (const auto& c : cases) {
        const std::string before = entry(c.key).Text;
        edit(c.key, c.text);
        // The view remembers the text from before the edit, and does so even for Color, whose new
        // text is then turned down.
        EXPECT_EQ(view.editMemory(), before) << c.key;
        EXPECT_EQ(entry(c.key).Text, c.shown) << c.key << " " << c.text;
        EXPECT_EQ(entry(c.key).Image, c.image) << c.key << " " << c.text;
    }
}

TEST_F(ConfView, EnterStartsEditingALeafOnly)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    open();
    for (const char* key : {"Color", "OkVal", "R_1"}) {
        select(key);
        // 13 is the code of the Enter key. It goes in through the form, so the form's key handling
        // is tested along with the view.
        ctx.form.pressKey(13);
        // The expectation comes from the tree itself: Color has children and must not open for
        // editing, OkVal and R_1 have none and must.
        const bool leaf = tree().childCount(tree().SelectedItem()) == 0;
        EXPECT_EQ(tree().editing() != 0, leaf) << key;
        // Without this an edit left open by one key would still be there for the next check.
        tree().CancelLabelEdit();
    }
    select("NrVal");
    // EditNode returns false whether or not editing starts, so the result tells nothing; the entry
    // being edited has to be asked of the tree.
    EXPECT_FALSE(view.EditNode());
    EXPECT_EQ(tree().editing(), tree().indexOf("NrVal"));
    EXPECT_EQ(ctx.form.focused(), &tree());
    tree().CancelLabelEdit();
    select("NodeTypes");
    EXPECT_FALSE(view.EditNode());
    EXPECT_EQ(tree().editing(), 0);
}

// A change of -1 moves down, 1 moves up and 0 stays. Going down from HIDE_TPX_VAL climbs out of
// HIDE_TPX, TPX and NodeTypes, each the last of its level or without a later child, to reach
// Robots. Going up enters an open sibling one level deep at most: from NodeTypes to Color, even
// when Color is open too.
TEST_F(ConfView, ChangeNodeWalks)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1, 2}));
    open();
    struct Case { const char* name; const char* from; std::vector<const char*> expanded; int16_t change; const char* to; };
    const Case cases[] = {
        {"down from the last robot, nothing after it", "R_2", {"Robots"}, -1, "R_2"},
        {"down from a collapsed Color", "Color", {}, -1, "NodeTypes"},
        {"down into an expanded entry", "ErrColor", {"ErrColor"}, -1, "ErrVal"},
        {"down to the next sibling", "ErrColor", {}, -1, "NRColor"},
        {"down out of a last value", "HIDE_TPX_VAL", {}, -1, "Robots"},
        {"up from NodeTypes while Global is open", "NodeTypes", {"Global"}, 1, "Color"},
        {"up one level down only", "NodeTypes", {"Global", "Color"}, 1, "Color"},
        {"up from NodeTypes while Global is closed", "NodeTypes", {}, 1, "Global"},
        {"up from a first child", "IconPath", {}, 1, "Global"},
        {"up from Root", "Root", {}, 1, "Root"},
        {"neither up nor down", "Color", {}, 0, "Color"},
    };
    for (const auto& c : cases) {
        // Each case starts with Root alone open, whatever the case before it expanded; the entries
        // it names are opened after that.
        for (int32_t i = 1; i <= tree().Count(); ++i) tree().setExpanded(i, i == 1);
        for (const char* k : c.expanded) tree().setExpanded(tree().indexOf(k), true);
        select(c.from);
        // With the focus taken away first, finding it on the tree afterwards shows that ChangeNode
        // put it there.
        ctx.form.clearFocus();
        view.ChangeNode(c.change);
        EXPECT_EQ(selectedKey(), c.to) << c.name;
        EXPECT_EQ(ctx.form.focused(), &tree()) << c.name;
    }
    // Failures are ignored: a hidden tree takes no focus, and nothing moves.
    tree().setVisible(false);
    select("Color");
    view.ChangeNode(-1);
    EXPECT_EQ(selectedKey(), "Color");
}

TEST_F(ConfView, ShowConfBuildsTheView)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    auto& f = ctx.form;
    // The shapes are loaded and shown, and the timer switched on, before the view opens; otherwise
    // the checks that they end up hidden and on again could pass with nothing done.
    for (int16_t i = 1; i <= 12; ++i) f.shpErrLed.Load(i).setVisible(true);
    f.Timer1.setEnabled(true);
    open();
    EXPECT_EQ(hostEvents, std::vector<std::string>{"ConfView"});
    EXPECT_FALSE(timerOnAtConfView);  // off while the tree was built and the host told
    EXPECT_TRUE(f.Timer1.Enabled());
    EXPECT_EQ(ctx.iViewType(), 1);
    EXPECT_EQ(f.focused(), &tree());
    // Entry 1 is Root, the first row of the table in TreeOfOneNodeType.
    EXPECT_EQ(tree().SelectedItem(), 1);
    EXPECT_EQ(f.txtDesc.Text(), "T(QuvDiagView)\r\nT(QuvDiagViewConf)");
    EXPECT_EQ(f.lblShow.Caption(), "T(QuvDiagViewConf)");
    EXPECT_EQ(f.lblGridGlobal.Caption(), "T(QuvDiagGlobalSettings)");
    // The elements have different types, and a braced list in a range-for needs a single one,
    // hence the cast of each address to the common base.
    for (const form::Element* e : {static_cast<const form::Element*>(&f.Line1), static_cast<const form::Element*>(&f.Picture3),
                                   static_cast<const form::Element*>(&f.txtEditBox), static_cast<const form::Element*>(&f.lblGridGlobal),
                                   static_cast<const form::Element*>(&f.grdGlobal), static_cast<const form::Element*>(&f.lblGridNode),
                                   static_cast<const form::Element*>(&f.lblNodeL1), static_cast<const form::Element*>(&f.grdNode),
                                   static_cast<const form::Element*>(&f.frmDescript)})
        EXPECT_FALSE(e->Visible()) << e->name();
    for (int16_t i = 1; i <= 12; ++i) EXPECT_FALSE(f.shpErrLed(i).Visible()) << i;
    EXPECT_TRUE(tree().Visible());
    EXPECT_FALSE(f.grdGlobal.TabStop());
    EXPECT_FALSE(f.grdNode.TabStop());
    struct Box { const form::Element* e; double left, top, width, height; };
    const Box boxes[] = {{&tree(), 400, 800, 3000, 4300}, {&f.Picture2, 0, 0, 7800, 5400}, {&f.txtDesc, 150, 300, 3800, 2500},
                         {&f.frmConfView, 4000, 0, 3800, 5400}};
    for (const auto& b : boxes) {
        EXPECT_EQ(b.e->Left(), b.left) << b.e->name();
        EXPECT_EQ(b.e->Top(), b.top) << b.e->name();
        EXPECT_EQ(b.e->Width(), b.width) << b.e->name();
        EXPECT_EQ(b.e->Height(), b.height) << b.e->name();
    }
    EXPECT_EQ(f.picRobot.Left(), 100);
    EXPECT_EQ(f.picRobot.Top(), 3000);
}

// Opening the view again rebuilds the tree from the model, and it shows what the operator left:
// the same entries expanded and collapsed, the same entry selected. Entries new to the tree come
// as built; an entry whose key is gone leaves the first entry selected. Either way the first key
// moves on from there, whether the tree kept the focus (the host went back to the circuit view,
// which leaves it there) or got it again.
TEST_F(ConfView, ReopeningKeepsExpansionAndSelectionAndTheFirstKeyWorks)
{
    // Expanded state of every entry by key.
    const auto expansion = [this] {
        std::vector<std::pair<std::string, bool>> e;
        for (int32_t i = 1; i <= tree().Count(); ++i) e.emplace_back(tree().entry(i).Key, tree().entry(i).Expanded);
        return e;
    };
    struct Case {
        const char* name;
        bool focusKept;
        std::vector<uint8_t> typesAfter;  // the circuit when the view is opened again
        const char* selected;             // by the operator before
        const char* selectedAfter;
        const char* afterRight;           // selected after the first Right
        const char* expandedByRight;      // expanded by it, or nullptr
    };
    const Case cases[] = {
        {"focus kept", true, {kTPX, kPWR}, "Color", "Color", "Color", "Color"},
        {"focus back", false, {kTPX, kPWR}, "Color", "Color", "Color", "Color"},
        {"an open parent: Right goes in", true, {kTPX, kPWR}, "TPX", "TPX", "ICON_TPX", nullptr},
        {"a value", true, {kTPX, kPWR}, "LABEL1_TPX_VAL", "LABEL1_TPX_VAL", "LABEL1_TPX_VAL", nullptr},
        {"the selected entry is gone", true, {kTPX}, "PWR", "Root", "Global", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nodes({kTPX, kPWR});
        file(test::configuration({{"TPX", "TPX"}, {"PWR", "PWR"}}, {1, 2}));
        tree().Clear();
        open();
        // The operator opens Global, NodeTypes and TPX, closes PWR again after opening it, and
        // picks an entry.
        for (const char* k : {"Global", "NodeTypes", "TPX", "PWR", "PWR"}) tree().userToggleExpanded(tree().indexOf(k));
        tree().userClick(tree().indexOf(c.selected));
        ASSERT_TRUE(entry("Global").Expanded);
        ASSERT_TRUE(entry("TPX").Expanded);
        ASSERT_FALSE(entry("PWR").Expanded);
        auto before = expansion();

        nodes(c.typesAfter);
        if (!c.focusKept) ctx.form.clearFocus();
        open();
        EXPECT_EQ(ctx.form.focused(), &tree());
        EXPECT_EQ(selectedKey(), c.selectedAfter);
        if (c.typesAfter.size() == 2) {
            EXPECT_EQ(expansion(), before);
        } else {
            // The entries of PWR are gone; every other one as before.
            std::erase_if(before, [](const auto& e) { return e.first.find("PWR") != std::string::npos; });
            EXPECT_EQ(expansion(), before);
        }

        ctx.form.pressKey(form::key::Right);
        EXPECT_EQ(selectedKey(), c.afterRight);
        if (c.expandedByRight) {
            EXPECT_TRUE(entry(c.expandedByRight).Expanded);
        }
    }
}

// A tree that holds the focus before it is first built does not receive it again: the first
// entry is selected all the same, and the first key moves from it.
TEST_F(ConfView, ATreeThatHadTheFocusBeforeItsFirstBuildSelectsItsFirstEntry)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    tree().setVisible(true);
    ctx.form.setFocus(tree());
    ASSERT_EQ(tree().SelectedItem(), 0);
    open();
    EXPECT_EQ(selectedKey(), "Root");
    ctx.form.pressKey(form::key::Right);
    EXPECT_EQ(selectedKey(), "Global");
    ctx.form.pressKey(form::key::Right);
    EXPECT_TRUE(entry("Global").Expanded);
}

TEST_F(ConfView, ShowConfArguments)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    auto& f = ctx.form;
    // An argument that is not known, or is empty, does nothing: no tree is built and the host
    // hears nothing.
    view.ShowConf("anything");
    view.ShowConf("");
    EXPECT_TRUE(hostEvents.empty());
    EXPECT_EQ(tree().Count(), 0);
    // CHANGETAB in any letter case moves the focus to the other grid, as the grids record it.
    f.Picture2.setTop(0);
    // Focusing a grid records it in gridFocus, 0 for grdGlobal and 1 for grdNode. Starting from
    // grdGlobal, the first change must therefore give 1 and the second 0.
    f.setFocus(f.grdGlobal);
    view.ShowConf("changetab");
    EXPECT_EQ(f.focused(), &f.grdNode);
    EXPECT_EQ(view.gridFocus(), 1);
    view.ShowConf("ChangeTab");
    EXPECT_EQ(f.focused(), &f.grdGlobal);
    EXPECT_EQ(view.gridFocus(), 0);
    EXPECT_TRUE(hostEvents.empty());
    // With the grids hidden the focus change fails to the caller.
    f.grdNode.setVisible(false);
    EXPECT_THROW(view.ShowConf("CHANGETAB"), Failure);
}

// A tree failure (a node type whose ICON value is a key of the tree already, or is empty and so
// names no entry) reaches the host with the tree's own number; polling is switched on again first.
TEST_F(ConfView, AFailingBuildPassesTheTreeFailureOnWithPollingOn)
{
    // Runs the callable and returns the number of the Failure it threw, or 0 if it threw none.
    // That is why both probe numbers must differ from 0 before they can serve as expectations.
    const auto failureOf = [](auto&& f) {
        try {
            f();
        } catch (const Failure& e) {
            return e.number();
        }
        return int32_t{0};
    };
    // A separate tree supplies the expected numbers, so the test holds no copy of them. Adding "X"
    // after "x" fails as a duplicate, since keys match in any letter case.
    form::Tree probe("probe");
    probe.Add({}, "x", "x");
    const int32_t duplicateKey = failureOf([&] { probe.Add({}, "X", "x"); });
    const int32_t missingKey = failureOf([&] { (void)probe.indexOf("y"); });
    ASSERT_NE(duplicateKey, 0);
    ASSERT_NE(missingKey, 0);

    struct Case { const char* icon; int32_t number; };
    // Global and ErrVal are in the tree before the node types are added, so an ICON value of that
    // name collides with them.
    const Case cases[] = {{"Global", duplicateKey}, {"ErrVal", duplicateKey}, {"", missingKey}};
    for (const auto& c : cases) {
        nodes({kTPX});
        file(test::configuration({{"TPX", c.icon}}, {1}));
        hostEvents.clear();
        ctx.form.Timer1.setEnabled(true);
        // The file was written after nodes(), so the model has to read it again before the view is
        // built from it.
        model().ReadConfDat();
        EXPECT_EQ(failureOf([&] { view.ShowConf("NOTHING"); }), c.number) << c.icon;
        EXPECT_TRUE(ctx.form.Timer1.Enabled()) << c.icon;
        EXPECT_TRUE(hostEvents.empty()) << c.icon;
        // The view type is set to the configuration view even though the build failed.
        EXPECT_EQ(ctx.iViewType(), 1) << c.icon;
    }
}

TEST_F(ConfView, FocusHandlersAndGridMemory)
{
    auto& f = ctx.form;
    f.Picture2.setTop(0);
    f.setFocus(f.grdNode);
    EXPECT_EQ(view.gridFocus(), 1);
    f.setFocus(f.grdGlobal);
    EXPECT_EQ(view.gridFocus(), 0);
    // Puts the memory back to 1, so that the 0 found after the text box has passed the focus on is
    // a real change.
    f.setFocus(f.grdNode);
    f.setFocus(f.txtDesc);  // passed on at once
    EXPECT_EQ(f.focused(), &f.grdGlobal);
    EXPECT_EQ(view.gridFocus(), 0);
    // With grdGlobal hidden (the configuration view) the text box keeps the focus.
    f.grdGlobal.setVisible(false);
    EXPECT_NO_THROW(f.setFocus(f.txtDesc));
    EXPECT_EQ(f.focused(), &f.txtDesc);
}

TEST_F(ConfView, GlobalGridSelectionColourFollowsTheCellText)
{
    auto& g = ctx.form.grdGlobal;
    g.setRows(3);
    g.setCols(2);
    g.setCellForeColorAt(1, 1, ConfigView::kGreyText);
    g.setCellForeColorAt(2, 1, 0x000000);
    // Starts outside the cells under test, so that selecting row 1 is a move.
    g.setRowCol(0, 0);
    g.setRowCol(1, 1);
    EXPECT_EQ(g.BackColorSel(), 0xFF8080);
    g.setRowCol(2, 1);
    EXPECT_EQ(g.BackColorSel(), 0x800000);
    // Going back to the grey cell shows that the colour is chosen at every move, in both
    // directions, and not just changed once.
    g.setRowCol(1, 1);
    EXPECT_EQ(g.BackColorSel(), 0xFF8080);
}

}  // namespace
}  // namespace quv
