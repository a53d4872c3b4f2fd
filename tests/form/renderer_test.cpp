// What a renderer relies on: removal notices while the widgets are whole, grid and tree
// notifications that name the item and tell structure from content, the focus moving on from
// a widget that is hidden, the grid's first visible row and selected cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "form/controlarray.h"
#include "form/dump.h"
#include "common/quvtest.h"
#include "form/form.h"
#include "form/grid.h"
#include "form/line.h"
#include "form/textbox.h"
#include "form/tree.h"

namespace quv::form {
namespace {

// A custom element with a part, as the node element is.
class Card : public Panel {
public:
    explicit Card(std::string name) : Panel(std::move(name), PanelKind::UserControl) {}
    // Overridden so that the card's part is named within the card.
    bool isNamingScope() const override { return true; }
    // A member of the derived class, so it is destroyed before the Panel base. A notice sent from
    // the base destructor would therefore come too late to find it among the children.
    Line Line1{"Line1", this};
};

TEST(Renderer, RemovalIsAnnouncedOnceForTheTopmostWidgetWhileItIsWhole)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    std::vector<std::string> removed;
    const auto whole = form.elementRemoving.connect([&](const Element& e) {
        // Whole: the kind (a virtual of the derived class) and the parts are still there.
        removed.push_back(e.qualifiedName() + ":" + std::string(e.kind()) + ":" + std::to_string(e.children().size()));
    });
    {
        // The factory receives element 0 and builds each further member with the same name; the
        // index in "QuvDiagNode(1)" comes from the qualified name.
        ControlArray<Card> cards(std::make_unique<Card>("QuvDiagNode"), [](const Card& e0) { return std::make_unique<Card>(e0.name()); });
        // Element 0 joins the form before Load. The members loaded afterwards are announced by
        // this form too, without a setParent call of their own.
        cards(0).setParent(&form.root());
        cards.Load(1);
        cards.Load(2);
        cards.Unload(1);
        // One record, with one child counted: Line1 was still attached at the notice and got no
        // notice of its own.
        EXPECT_EQ(removed, (std::vector<std::string>{"QuvDiagNode(1):UserControl:1"}));
        removed.clear();
    }
    // The array is gone after the closing brace. Its members went from the highest index down,
    // element 0 last.
    EXPECT_EQ(removed, (std::vector<std::string>{"QuvDiagNode(2):UserControl:1", "QuvDiagNode(0):UserControl:1"}))
        << "an array going away announces its members, the parts are not announced again";
    // A widget destroyed without an array is announced from the base destructor: its name and
    // identity only.
    form.elementRemoving.disconnect(whole);
    removed.clear();
    form.elementRemoving.connect([&](const Element& e) { removed.push_back(e.qualifiedName()); });
    {
        Line loose("Line9", &form.root());
    }
    EXPECT_EQ(removed, std::vector<std::string>{"Line9"});
}

TEST(Renderer, MovingAWidgetIsNoRemovalAndACopyTakesNoContainer)
{
    // Before the form: the widgets announce their removal to the handlers as they go.
    int removals = 0;
    std::vector<std::string> changes;
    Form form("QuvDiagDisplay", 7800, 5850);
    Panel a("picture1", PanelKind::PictureBox, &form.root());
    Panel b("Picture2", PanelKind::PictureBox, &form.root());
    Line line("Line1", &a);
    // Connected after the widgets are built, so their creation adds nothing to the two records.
    form.elementRemoving.connect([&](const Element&) { ++removals; });
    form.elementChanged.connect([&](const Element& e, std::string_view p) { changes.push_back(e.name() + "." + std::string(p)); });
    line.setParent(&b);
    // The old container reports before the new one, and the moved line itself reports nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"picture1.Children", "Picture2.Children"}));
    EXPECT_EQ(line.form(), &form);
    // A widget finds its form through its parents, so detaching it leaves it without one. The
    // handler sees no removal in this either.
    line.setParent(nullptr);
    EXPECT_EQ(line.form(), nullptr);
    Line copy(line);
    EXPECT_EQ(copy.parent(), nullptr);
    line.setParent(&a);
    EXPECT_EQ(removals, 0);
}

TEST(Renderer, TheFocusLeavesAnUnloadedWidgetBeforeItsRemovalIsAnnounced)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    // Starts non-null on purpose: the final check for nullptr can pass only if the handler really
    // ran and found the focus gone.
    const Element* focusAtNotice = &form.root();  // outlives the array, which announces when it goes
    ControlArray<Grid> grids(std::make_unique<Grid>("grdExtra", &form.root()));
    Grid& g = grids.Load(1);
    // Shown before it is given the focus, since a hidden widget cannot keep it.
    g.setVisible(true);
    form.setFocus(g);
    form.elementRemoving.connect([&](const Element&) { focusAtNotice = form.focused(); });
    grids.Unload(1);
    EXPECT_EQ(focusAtNotice, nullptr);
}

TEST(Renderer, HidingOrDisablingTheFocusedWidgetMovesTheFocusOnInTabOrder)
{
    struct Case {
        const char* name;
        // The cases use lambdas without captures, which convert to plain function pointers; the
        // widgets are passed in because each case builds its own.
        void (*act)(Panel& frame, Grid& a, Grid& b, TextBox& t);
        const char* focus;  // afterwards, "" for none
    } cases[] = {
        {"hidden itself", [](Panel&, Grid& a, Grid&, TextBox&) { a.setVisible(false); }, "grdNode"},
        {"disabled itself", [](Panel&, Grid& a, Grid&, TextBox&) { a.setEnabled(false); }, "grdNode"},
        {"its frame hidden", [](Panel& f, Grid&, Grid&, TextBox&) { f.setVisible(false); }, "txtDesc"},
        {"the next one cannot take it", [](Panel&, Grid& a, Grid& b, TextBox&) { b.setEnabled(false); a.setVisible(false); }, "txtDesc"},
        {"nothing else can take it", [](Panel& f, Grid&, Grid&, TextBox& t) { t.setVisible(false); f.setVisible(false); }, ""},
        {"another widget hidden", [](Panel&, Grid&, Grid& b, TextBox&) { b.setVisible(false); }, "grdGlobal"},
    };
    for (const auto& c : cases) {
        Form form("QuvDiagDisplay", 7800, 5850);
        Panel frame("frmConfView", PanelKind::Frame, &form.root());
        Grid a("grdGlobal", &frame);
        Grid b("grdNode", &frame);
        TextBox t("txtDesc", &form.root());
        // The order is txtDesc 0, grdGlobal 1, grdNode 2. From grdGlobal the search tries grdNode
        // first and then wraps to txtDesc, which is where it ends when the frame takes both grids
        // away. Where grdNode cannot take the focus, it is disabled before grdGlobal is hidden, so
        // the search has to skip it rather than stop there for a moment.
        a.setTabIndex(1);
        b.setTabIndex(2);
        t.setTabIndex(0);  // first in the order: reached by wrapping round
        form.setFocus(a);
        int lost = 0;
        a.lostFocus.connect([&] { ++lost; });
        c.act(frame, a, b, t);
        EXPECT_EQ(form.focused() ? form.focused()->name() : std::string(), c.focus) << c.name;
        // Exactly one notice whenever the focus leaves, even if it goes nowhere, and none when
        // only the other grid is hidden.
        EXPECT_EQ(lost, std::string(c.focus) == "grdGlobal" ? 0 : 1) << c.name;
    }
}

TEST(Renderer, GridNotificationsNameTheCellAndTellStructureFromContent)
{
    Grid grid("grdGlobal");
    // Sized before the handlers are connected, so these structure changes are not recorded.
    grid.setCols(3);
    grid.setRows(3);
    std::vector<std::string> seen;
    grid.cellChanged.connect([&](int32_t r, int32_t c) { seen.push_back("cell " + std::to_string(r) + "," + std::to_string(c)); });
    grid.structureChanged.connect([&] { seen.push_back("structure"); });
    grid.setTextMatrix(2, 1, "x");
    // Writing the same text again reports nothing, and so does setCols(3) further down.
    grid.setTextMatrix(2, 1, "x");
    grid.setCellBackColorAt(1, 2, 0xFF);
    // Moving the current cell triggers neither signal. It decides where setCellForeColor lands,
    // though: row 2 with the default column 1, hence the second "cell 2,1".
    grid.setRow(2);
    grid.setCellForeColor(0);
    grid.AddItem("a\tb");
    grid.setRows(2);
    grid.setCols(3);
    grid.setColWidth(0, 100);
    grid.setFixedCols(0);
    // AddItem, setRows(2), setColWidth and setFixedCols account for the four structure entries.
    // AddItem reports the new row once and does not name the cells it fills.
    EXPECT_EQ(seen, (std::vector<std::string>{"cell 2,1", "cell 1,2", "cell 2,1", "structure", "structure", "structure", "structure"}));
}

TEST(Renderer, TreeNotificationsNameTheEntrySoThatAnOpenEditorSurvives)
{
    Tree tree("trvConfQuv");
    std::vector<std::string> seen;
    tree.entryAdded.connect([&](int32_t i) { seen.push_back("added " + std::to_string(i)); });
    tree.entryChanged.connect([&](int32_t i) { seen.push_back("changed " + std::to_string(i)); });
    tree.entriesReset.connect([&] { seen.push_back("reset"); });
    // Each Add reports only the new entry; the parent that gains a child is not reported as
    // changed.
    tree.Add("", "Color", "Colours");
    tree.Add("Color", "ErrColor", "2", 3);
    tree.setSelectedItem(2);
    // The handler of the edit recolours the swatch while the edit is open, as the configuration
    // view does: the entry changes, the tree is not rebuilt and the edit is still open.
    tree.afterLabelEdit.connect([&](std::string&, int16_t&) {
        // This gives the first "changed 2". The second comes afterwards, when the edited text is
        // stored, because the handler may still replace or cancel that text.
        tree.setImage(2, 5);
        EXPECT_EQ(tree.editing(), 2);
    });
    ASSERT_TRUE(tree.StartLabelEdit());
    tree.EndLabelEdit("4");
    tree.setExpanded(1, true);
    // One reset stands for both dropped entries; they are not reported one by one.
    tree.Clear();
    EXPECT_EQ(seen, (std::vector<std::string>{"added 1", "added 2", "changed 2", "changed 2", "changed 1", "reset"}));
}

TEST(Renderer, TheGridKeepsTheCurrentRowVisibleAndSelectsTheCurrentCell)
{
    Grid grid("grdGlobal");
    grid.setCols(2);
    grid.setRows(20);
    // The heading row and five rows of 240 twips fit.
    grid.setHeight(240 * 6);
    EXPECT_EQ(grid.TopRow(), 1);
    // Five rows fit below the heading, so making row 7 the last visible one gives 7 - 5 + 1 = 3.
    // Rows 3 to 7 are then on screen, which is why row 4 scrolls nothing and row 2 scrolls up just
    // as far as itself.
    grid.setRow(7);
    EXPECT_EQ(grid.TopRow(), 3) << "row 7 is the last visible one";
    grid.setRow(4);
    EXPECT_EQ(grid.TopRow(), 3);
    grid.setRow(2);
    EXPECT_EQ(grid.TopRow(), 2);
    grid.setRow(0);
    EXPECT_EQ(grid.TopRow(), 2) << "a fixed current row scrolls nothing";
    grid.setRow(19);
    // Two rows now fit below the heading, so rows 18 and 19 are shown.
    grid.setHeight(240 * 3);
    EXPECT_EQ(grid.TopRow(), 18) << "a lower grid scrolls the current row back into view";
    // Rows 0 to 9 remain. The current row is pulled from 19 to 9 and the view follows, showing
    // rows 8 and 9.
    grid.setRows(10);
    EXPECT_EQ(grid.Row(), 9);
    EXPECT_EQ(grid.TopRow(), 8);
    EXPECT_EQ(test::failureOf([&] { grid.setTopRow(0); }), 30009) << "a fixed row";
    EXPECT_EQ(test::failureOf([&] { grid.setTopRow(10); }), 30009);
    grid.setTopRow(1);
    EXPECT_EQ(grid.Row(), 9) << "scrolling does not move the current cell";
    EXPECT_TRUE(grid.isSelectedCell(9, 1));
    EXPECT_FALSE(grid.isSelectedCell(9, 0));
    grid.setCol(0);
    EXPECT_FALSE(grid.isSelectedCell(9, 0)) << "a heading cell is never drawn selected";
    // A cell outside the grid answers false here, where TextMatrix would fail.
    EXPECT_FALSE(grid.isSelectedCell(99, 99));
}

TEST(Renderer, TheDumpAppendsTopRowSelectedCellsAndFonts)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    Grid grid("grdGlobal", &form.root());
    // Each widget gets a different font setting, with the tree left at the defaults, so a dump
    // that mixed up their fonts would not match.
    grid.setFontBold(true);
    Tree tree("trvConfQuv", &form.root());
    TextBox text("txtDesc", &form.root());
    text.setFontName("Courier New");
    const std::string d = dumpForm(form);
    // Only cell 1,1 of the default 2 by 2 grid lies outside the heading row and column, hence its
    // different colour value. The closing brace in each pattern pins the font fields as the last
    // ones of the widget.
    EXPECT_NE(d.find(R"j("CellForeColor":[[2147483666,2147483666],[2147483666,2147483656]],"TopRow":1,"SelectedCells":[[1,1]],"FontName":"Arial","FontSize":8.25,"FontBold":true})j"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find(R"j("Nodes":[],"FontName":"Arial","FontSize":8.25,"FontBold":false})j"), std::string::npos) << d;
    EXPECT_NE(d.find(R"j("ForeColor":2147483656,"FontName":"Courier New","FontSize":8.25,"FontBold":false})j"), std::string::npos) << d;
}

}  // namespace
}  // namespace quv::form
