// The widget repaints only what changed, once per turn of the event loop, and nothing while the
// model is quiet.
#include <QLineEdit>

#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

// Watches the widget's paint events through an event filter while tests change the model, let
// events run with settle and compare the painted region with the elements' places. The widget is
// shown and settled before the filter goes on, so the first painting is not counted. The counter
// adds up regions until a test empties them, so a test that makes several changes resets it
// between them.
class RepaintTest : public WidgetTest {
protected:
    PaintCounter counter;
    void SetUp() override
    {
        widget.show();
        settle();
        widget.installEventFilter(&counter);
    }
    void TearDown() override { widget.removeEventFilter(&counter); }
};

TEST_F(RepaintTest, NothingIsRepaintedWhileNothingChanges)
{
    for (int i = 0; i < 5; ++i) settle();
    EXPECT_EQ(counter.paints, 0);
    // Changes that show nothing: the poll timer, a value the same as before, a hidden element.
    form.Timer1.setEnabled(true);
    // Off again before events run, so no poll tick can come in between and change the form.
    form.Timer1.setEnabled(false);
    form.picContainer.setBackColor(form.picContainer.BackColor());
    form.Label1.setCaption("Rebuilding");
    settle();
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(RepaintTest, ChangesOfOneTurnMakeOneRepaintOfTheirPlaces)
{
    form.shpMarkedNode.setBackColor(0xFF0000);
    form.shpNodeReady.setBackColor(0x00FF00);
    form.lblGraphDesc(1).setCaption("Not ready");
    settle();
    // Three changes before one settle: their update requests merge into a single paint event.
    EXPECT_EQ(counter.paints, 1);
    const QRect all = widget.elementRect(form.shpMarkedNode) | widget.elementRect(form.shpNodeReady) | widget.elementRect(form.lblGraphDesc(1));
    EXPECT_TRUE(all.contains(counter.region.boundingRect()));
    // QRegion::contains is true for a rectangle it merely overlaps, so no pixel of this square may
    // be repainted.
    EXPECT_FALSE(counter.region.contains(widget.elementRect(form.shpNodeErrror)));
}

TEST_F(RepaintTest, MovedAndUnloadedElementsRepaintWhereTheyWere)
{
    elements::QuvDiagNode& n = form.QuvDiagNode.Load(1);
    n.setLeft(600);
    n.setTop(600);
    n.setVisible(true);
    settle();
    const QRect before = widget.elementRect(n);
    // Forgets the painting that showed the element, so the old place can only come from the move.
    counter.region = QRegion();
    n.setLeft(3600);
    settle();
    EXPECT_TRUE(counter.region.contains(before));
    EXPECT_TRUE(counter.region.contains(widget.elementRect(n)));
    EXPECT_EQ(widget.grab().toImage().pixelColor(before.center()), QColor(Qt::white));

    // Read while the element is still loaded, as Unload ends the use of n.
    const QRect last = widget.elementRect(n);
    // grab() above also painted through the filter, so its region has to go before the unload is
    // watched.
    counter.region = QRegion();
    form.QuvDiagNode.Unload(1);
    settle();
    EXPECT_TRUE(counter.region.contains(last));
    EXPECT_EQ(widget.grab().toImage().pixelColor(last.center()), QColor(Qt::white));
}


TEST_F(RepaintTest, AChangedGridCellRepaintsThatCellAndAStructureChangeTheGrid)
{
    showDetailPanel();
    form::Grid& g = form.grdGlobal;
    // The new row count repaints the grid, so it is settled before counting starts for the single
    // cell.
    g.setRows(6);
    settle();
    counter.paints = 0;
    counter.region = QRegion();
    g.setTextMatrix(3, 1, "changed");
    settle();
    EXPECT_EQ(counter.paints, 1);
    const QRect grid = widget.elementRect(g);
    const QRect cell = counter.region.boundingRect();
    EXPECT_TRUE(grid.contains(cell));
    EXPECT_LT(cell.height(), grid.height() / 3) << "one row, not the grid";
    EXPECT_LT(cell.width(), grid.width());
    counter.region = QRegion();
    g.setRows(8);
    settle();
    EXPECT_TRUE(counter.region.contains(grid));
}

TEST_F(RepaintTest, AChangedTreeEntryRepaintsItsRowAndAnOpenEditorStays)
{
    showDetailPanel();
    form::Tree& t = form.trvConfQuv;
    t.setVisible(true);
    t.Add("", "Root", "Values");
    t.Add("Root", "ErrVal", "2", 3);
    t.Add("Root", "OkVal", "3", 4);
    // The root has to be open for entry 2, its first child, to have a row to edit and repaint.
    t.setExpanded(1, true);
    t.setSelectedItem(2);
    ASSERT_TRUE(t.StartLabelEdit());
    settle();
    auto* editor = widget.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("typed");
    // Opening the editor has already painted; only what follows is to count.
    counter.paints = 0;
    counter.region = QRegion();
    // A handler that follows the edit changes the entry's swatch: that row only.
    t.setImage(2, 5);
    settle();
    EXPECT_EQ(counter.paints, 1);
    const QRect tree = widget.elementRect(t);
    EXPECT_TRUE(tree.contains(counter.region.boundingRect()));
    EXPECT_LT(counter.region.boundingRect().height(), tree.height() / 4);
    // The same pointer and the typed text show that the editor was kept, not closed and built
    // anew.
    EXPECT_EQ(widget.findChild<QLineEdit*>(), editor);
    EXPECT_EQ(editor->text(), "typed");
    EXPECT_EQ(t.editing(), 2);
    // An entry with children may open or close: the whole tree.
    counter.region = QRegion();
    t.setExpanded(1, false);
    settle();
    // The outer two pixels on each side are left out of the check.
    EXPECT_TRUE(counter.region.contains(tree.adjusted(2, 2, -2, -2)));
}

}  // namespace
}  // namespace quv::test
