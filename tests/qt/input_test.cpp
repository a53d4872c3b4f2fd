// Input reaches the model's handlers, and after every input the picture shows what the model
// holds: keys through Form::pressKey, clicks and keys on the grid, the scroll bars, the tree
// with its in-place editor, the tab order; a failing handler does not escape the widget.
#include <QLineEdit>

#include "form/formfailures.h"
#include "form/keycodes.h"
#include "qt/qt_warnings.h"
#include "qt/widget_fixture.h"
#include "support/failure.h"

namespace quv::test {
namespace {

using InputTest = WidgetTest;

TEST_F(InputTest, KeysReachTheFormsOneEntryPoint)
{
    std::vector<std::pair<int16_t, int16_t>> heard;
    form.keyPreview.connect([&](int16_t& code, int16_t shift) { heard.emplace_back(code, shift); });
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers mods;
        int16_t code;
        int16_t shift;
    };
    for (const Case& c : {Case{Qt::Key_Left, Qt::NoModifier, 37, 0}, Case{Qt::Key_Up, Qt::NoModifier, 38, 0},
                          Case{Qt::Key_Right, Qt::ShiftModifier, 39, 1}, Case{Qt::Key_Down, Qt::ControlModifier, 40, 2},
                          Case{Qt::Key_Return, Qt::NoModifier, 13, 0}, Case{Qt::Key_A, Qt::NoModifier, 65, 0}}) {
        heard.clear();
        key(c.qtKey, c.mods);
        ASSERT_EQ(heard.size(), 1u) << c.qtKey;
        EXPECT_EQ(heard[0], std::make_pair(c.code, c.shift)) << c.qtKey;
    }
}

TEST_F(InputTest, FailingHandlersStayInsideTheWidget)
{
    // Each handler fails the first time it runs: the failure is logged with the input it broke,
    // nothing escapes into the event loop, and the same input reaches the model again.
    int previews = 0;
    int focuses = 0;
    form.keyPreview.connect([&](int16_t&, int16_t) {
        if (++previews == 1) throw Failure(5, "refused");
    });
    showDetailPanel();
    form.grdGlobal.gotFocus.connect([&] {
        if (++focuses == 1) throw std::runtime_error("boom");
    });
    QtWarnings warnings;

    EXPECT_NO_THROW(key(Qt::Key_Left));
    EXPECT_NO_THROW(click(centre(form.grdGlobal)));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(focuses, 1);
    EXPECT_EQ(warnings.lines(), (QStringList{"QuvDiag: QuvDiagWidget.keyPressEvent failed: 5 refused",
                                             "QuvDiag: QuvDiagWidget.mousePressEvent failed: boom"}));

    key(Qt::Key_Left);
    EXPECT_EQ(previews, 2) << "the next key reaches the preview";
    form.setFocus(form.grdNode);
    click(centre(form.grdGlobal));
    EXPECT_EQ(focuses, 2) << "the grid takes the focus again";
    EXPECT_EQ(form.focused(), &form.grdGlobal);
    EXPECT_EQ(warnings.lines().size(), 2) << warnings.lines().join('\n').toStdString();
}

class GridInputTest : public WidgetTest {
protected:
    form::Grid& g = form.grdGlobal;
    void SetUp() override
    {
        showDetailPanel();
        g.setRows(13);
        for (int32_t r = 1; r < 13; ++r) {
            g.setTextMatrix(r, 0, "State " + std::to_string(r));
            g.setTextMatrix(r, 1, "ok");
        }
    }
    // The centre of cell (r, c) on screen, for the rows in sight from the top.
    QPoint cell(int32_t r, int32_t c)
    {
        const QRect box = widget.elementRect(g);
        const double s = widget.zoom() / 15.0;
        double x = 0;
        for (int32_t k = 0; k < c; ++k) x += g.ColWidth(k);
        double y = 0;
        for (int32_t k = 0; k < r; ++k) y += g.RowHeight(k);
        return box.topLeft() + QPoint(1, 1) + QPoint(static_cast<int>((x + g.ColWidth(c) / 2) * s), static_cast<int>((y + g.RowHeight(r) / 2) * s));
    }
    QColor highlight() const { return shown(g.BackColorSel()); }
};

TEST_F(GridInputTest, ClickMovesTheCurrentCellAndThePictureFollows)
{
    int changes = 0;
    g.rowColChange.connect([&] { ++changes; });
    click(cell(3, 1));
    EXPECT_EQ(form.focused(), &g);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(changes, 1);
    QImage img = grab();
    EXPECT_EQ(img.pixelColor(cell(3, 1) + QPoint(0, 4)), highlight());
    EXPECT_NE(img.pixelColor(cell(1, 1) + QPoint(0, 4)), highlight());

    // A heading cell is refused; the grid keeps its cell.
    click(cell(5, 0));
    click(cell(0, 1));
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(changes, 1);

    // Keys: the arrows move the current cell unless a handler swallows them.
    key(Qt::Key_Down);
    EXPECT_EQ(g.Row(), 4);
    img = grab();
    EXPECT_EQ(img.pixelColor(cell(4, 1) + QPoint(0, 4)), highlight());
    EXPECT_NE(img.pixelColor(cell(3, 1) + QPoint(0, 4)), highlight());
    g.keyDown.connect([](int16_t& code, int16_t) {
        if (code == form::key::Down) code = 0;
    });
    key(Qt::Key_Down);
    EXPECT_EQ(g.Row(), 4);
    key(Qt::Key_Up);
    EXPECT_EQ(g.Row(), 3);
}

TEST_F(GridInputTest, HiddenOrDisabledGridTakesNoClick)
{
    g.setEnabled(false);
    click(cell(3, 1));
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(form.focused(), nullptr);
}

TEST_F(GridInputTest, RowsBeyondTheBoxScrollIntoSight)
{
    // A height that the state view's grid might get, clear of the widgets below it.
    g.setHeight(2400);
    g.setRows(30);
    for (int32_t r = 13; r < 30; ++r) g.setTextMatrix(r, 1, "row " + std::to_string(r));
    form.setFocus(g);
    g.setRow(25);
    const QImage img = grab();
    // The current row is in sight, in the selection colour, near the bottom of the grid.
    const QRect box = widget.elementRect(g);
    int highlighted = 0;
    for (int y = box.top(); y < box.bottom(); ++y) highlighted += img.pixelColor(cell(0, 1).x(), y) == highlight();
    EXPECT_GT(highlighted, 5);
}

// The canvas's scroll bars of the large layout of twelve nodes; their change handlers snap the
// value and move the canvas.
class ScrollInputTest : public CircuitTest {
protected:
    form::ScrollBar& bar = form.VScroll1;
    int changes = 0;
    void SetUp() override
    {
        start(12);
        widget.Zoom();
        settle();
        ASSERT_TRUE(bar.isShown());
        bar.change.connect([&] { ++changes; });
    }
    QRect box() const { return widget.elementRect(bar); }
};

TEST_F(ScrollInputTest, ArrowsAndTroughStepTheValue)
{
    const int16_t first = bar.Value();
    const double top = form.picture1.Top();
    click(QPoint(box().center().x(), box().bottom() - 3));
    EXPECT_GT(bar.Value(), first);
    EXPECT_EQ(form.focused(), &bar);
    EXPECT_LT(form.picture1.Top(), top);
    EXPECT_EQ(onScreen(), grab());
    click(QPoint(box().center().x(), box().top() + 3));
    EXPECT_EQ(bar.Value(), first);
    EXPECT_EQ(form.picture1.Top(), top);
    // The trough below the thumb.
    click(QPoint(box().center().x(), box().bottom() - 20));
    EXPECT_GT(bar.Value(), first);
    EXPECT_EQ(onScreen(), grab());
}

TEST_F(ScrollInputTest, ThumbDragSetsTheValueOnceOnRelease)
{
    const QRect b = box();
    const int16_t first = bar.Value();
    // The thumb lies at the top at the start; drag it down the bar.
    const QPoint thumb(b.center().x(), b.top() + 22);
    mouse(QEvent::MouseButtonPress, thumb);
    mouse(QEvent::MouseMove, thumb + QPoint(0, b.height() / 3));
    mouse(QEvent::MouseMove, thumb + QPoint(0, b.height() / 2));
    EXPECT_EQ(bar.Value(), first);
    EXPECT_EQ(changes, 0);
    mouse(QEvent::MouseButtonRelease, thumb + QPoint(0, b.height() / 2));
    settle();
    // One gesture: one value from the user (the handler's snap may set it once more).
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 2);
    EXPECT_GT(bar.Value(), first);
    EXPECT_EQ(onScreen(), grab());
}

TEST_F(ScrollInputTest, WheelStepsTheBarUnderTheMouseOrOfTheCanvas)
{
    const int16_t first = bar.Value();
    wheel(box().center(), -1);
    EXPECT_GT(bar.Value(), first);
    // Over the canvas, the viewport's vertical bar turns back.
    wheel(at(3000, 3000), 1);
    EXPECT_EQ(bar.Value(), first);
    EXPECT_EQ(onScreen(), grab());
}

class TreeInputTest : public WidgetTest {
protected:
    form::Tree& t = form.trvConfQuv;
    void SetUp() override
    {
        showDetailPanel();
        t.setVisible(true);
        t.Add("", "Root", "Values");
        t.Add("Root", "Color", "Colours");
        t.Add("Color", "ErrVal", "2", 3);
        t.Add("Color", "OkVal", "10", 11);
        t.setExpanded(1, true);
        t.setExpanded(2, true);
        // As the configuration view does: Enter on a leaf starts editing it.
        t.keyDown.connect([this](int16_t& code, int16_t) {
            if (code == form::key::Return && t.SelectedItem() != 0 && t.childCount(t.SelectedItem()) == 0) t.StartLabelEdit();
        });
        settle();
    }
    QPoint rowOf(int32_t visibleRow)
    {
        const QRect box = widget.elementRect(t);
        // Rows are a font height plus three pixels high, from two pixels inside the border.
        QFont f("Arial");
        f.setPixelSize(11);
        const int h = QFontMetrics(f).height() + 3;
        return QPoint(box.left() + 2 + 19 * 2 + 40, box.top() + 2 + h * visibleRow + h / 2);
    }
    QLineEdit* editor() { return widget.findChild<QLineEdit*>(); }
};

TEST_F(TreeInputTest, ClickSelectsAndEnterEditsTheEntry)
{
    click(rowOf(2));
    EXPECT_EQ(form.focused(), &t);
    EXPECT_EQ(t.SelectedItem(), 3);
    // The swatch of image 3 (colour number 2, red) is drawn beside the entry.
    const QImage img = grab();
    bool red = false;
    for (int x = widget.elementRect(t).left(); x < rowOf(2).x(); ++x) red = red || img.pixelColor(x, rowOf(2).y()) == model(0x0000FF);
    EXPECT_TRUE(red);

    key(Qt::Key_Return);
    EXPECT_EQ(t.editing(), 3);
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->text(), "2");
    editor()->setText("4");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor(), &enter);
    settle();
    EXPECT_EQ(t.editing(), 0);
    EXPECT_EQ(t.entry(3).Text, "4");
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(TreeInputTest, EscapeKeepsTheTextAndTheEditorSurvivesNoChange)
{
    click(rowOf(3));
    key(Qt::Key_Return);
    ASSERT_NE(editor(), nullptr);
    editor()->setText("changed");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor(), &esc);
    settle();
    EXPECT_EQ(t.editing(), 0);
    EXPECT_EQ(t.entry(4).Text, "10");
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(TreeInputTest, AHandlerThatBeginsAnotherEditGivesTheEditorTheNewText)
{
    t.afterLabelEdit.connect([this](std::string&, int16_t&) {
        if (t.SelectedItem() != 3) return;
        t.setSelectedItem(4);
        t.StartLabelEdit();
    });
    click(rowOf(2));
    key(Qt::Key_Return);
    ASSERT_NE(editor(), nullptr);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor(), &enter);
    settle();
    EXPECT_EQ(t.editing(), 4);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "10");
}

TEST_F(TreeInputTest, KeysMoveTheSelectionAndUserEditsFollowLabelEdit)
{
    click(rowOf(0));
    EXPECT_EQ(t.SelectedItem(), 1);
    key(Qt::Key_Down);
    EXPECT_EQ(t.SelectedItem(), 2);
    key(Qt::Key_Left);
    EXPECT_FALSE(t.entry(2).Expanded);
    key(Qt::Key_Down);
    EXPECT_EQ(t.SelectedItem(), 2);
    key(Qt::Key_Right);
    EXPECT_TRUE(t.entry(2).Expanded);
    // LabelEdit 1: the user's F2 starts no edit; LabelEdit 0 lets it.
    key(Qt::Key_F2);
    EXPECT_EQ(t.editing(), 0);
    t.setLabelEdit(0);
    key(Qt::Key_F2);
    EXPECT_EQ(t.editing(), 2);
}

TEST_F(InputTest, TabWalksTheModelsTabOrder)
{
    showDetailPanel();
    form.txtDesc.setTabStop(false);
    form.setFocus(form.grdGlobal);
    key(Qt::Key_Tab);
    EXPECT_NE(form.focused(), &form.grdGlobal);
    EXPECT_NE(form.focused(), nullptr);
}

}  // namespace
}  // namespace quv::test
