// The widget over laid-out circuits (the example cell's configuration, a simulation file,
// InitQuv and a poll): node panels in the model's state colours, the marked node's frame, the
// robot groups' frames, lines, lamps and legend; keys, clicks, edits and scroll bars through the
// widget; the picture on screen agreeing with the model after every input; no repaint while the
// circuit stays the same.
#include <QLineEdit>
#include <cmath>

#include "form/keycodes.h"
#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

constexpr form::Color cyan = 0xFFFF00;

// A pixel of r that lies in none of the boxes given: where a container shows itself.
QPoint clearOf(const QRect& r, const std::vector<QRect>& covered)
{
    for (int y = r.top() + 3; y <= r.bottom() - 3; ++y)
        for (int x = r.left() + 3; x <= r.right() - 3; ++x) {
            const QPoint p(x, y);
            if (std::none_of(covered.begin(), covered.end(), [&](const QRect& c) { return c.adjusted(-2, -2, 2, 2).contains(p); })) return p;
        }
    ADD_FAILURE() << "no clear pixel";
    return r.center();
}

class CircuitWidgetTest : public CircuitTest {
protected:
    // A pixel of the node's panel (Shape1) beside its icon, labels and lamps, inside its border.
    QPoint panelPoint(elements::QuvDiagNode& n)
    {
        std::vector<QRect> parts;
        for (const form::Element* c : n.children())
            if (c != &n.Shape1) parts.push_back(widget.elementRect(*c));
        const int border = static_cast<int>(n.Shape1.BorderWidth()) * 2 + 2;
        return clearOf(widget.elementRect(n.Shape1).adjusted(border, border, -border, -border), parts);
    }
    // A pixel of the node's frame: inside its box, outside the panel.
    QPoint framePoint(elements::QuvDiagNode& n)
    {
        const QRect box = widget.elementRect(n);
        return QPoint(box.left() + 2, box.center().y());
    }
    // A pixel of a line away from every node element.
    QPoint linePoint(const form::Line& l)
    {
        std::vector<QRect> nodes;
        for (int16_t i = 1; i <= form.QuvDiagNode.UBound(); ++i) nodes.push_back(widget.elementRect(node(i)));
        const QRect band = widget.elementRect(l);
        for (int k = 1; k < 20; ++k) {
            const double s = widget.zoom() / 15.0;
            const double x = l.X1() + (l.X2() - l.X1()) * k / 20.0 + form.picture1.Left();
            const double y = l.Y1() + (l.Y2() - l.Y1()) * k / 20.0 + form.picture1.Top();
            const QPoint p(static_cast<int>(std::lround(x * s)), static_cast<int>(std::lround(y * s)));
            if (band.contains(p) && std::none_of(nodes.begin(), nodes.end(), [&](const QRect& r) { return r.adjusted(-3, -3, 3, 3).contains(p); })) return p;
        }
        ADD_FAILURE() << "no clear point on the line";
        return band.center();
    }
    int16_t marked() { return display().circuit()->iMarkedNode; }
    shell::QuvDiagDisplay& display() { return widget.display(); }
};

TEST_F(CircuitWidgetTest, NodePanelsShowTheStateColoursAndTheMarkedNodeItsFrame)
{
    start(4, {3});
    ASSERT_TRUE(display().bCircuitBuilt());
    ASSERT_EQ(marked(), 1);
    const QImage img = grab();
    // Marked and ready: the ok colour; unmarked and ready: cyan; not ready: the not-ready colour.
    EXPECT_EQ(img.pixelColor(panelPoint(node(1))), model(node(1).iOKColor));
    EXPECT_EQ(img.pixelColor(panelPoint(node(2))), model(cyan));
    EXPECT_EQ(img.pixelColor(panelPoint(node(3))), model(node(3).iNRColor));
    EXPECT_NE(node(1).iOKColor, cyan);
    EXPECT_NE(node(3).iNRColor, cyan);
    for (int16_t i = 1; i <= 4; ++i) EXPECT_EQ(img.pixelColor(panelPoint(node(i))), model(node(i).Shape1.BackColor())) << i;
    // The marked panel has a black border of its width; an unmarked one a thin one.
    const auto borderAt = [&](elements::QuvDiagNode& n, int d) {
        const QRect s = widget.elementRect(n.Shape1);
        return img.pixelColor(s.left() + d, s.center().y());
    };
    for (int d = 0; d < static_cast<int>(node(1).Shape1.BorderWidth()); ++d) EXPECT_EQ(borderAt(node(1), d), QColor(Qt::black)) << d;
    EXPECT_GT(node(1).Shape1.BorderWidth(), node(2).Shape1.BorderWidth());
    EXPECT_NE(borderAt(node(2), static_cast<int>(node(1).Shape1.BorderWidth()) - 1), QColor(Qt::black));
    // The frame around each panel shows the node's robot group colour.
    for (int16_t i = 1; i <= 4; ++i) EXPECT_EQ(img.pixelColor(framePoint(node(i))), model(node(i).BackColor())) << i;
}

TEST_F(CircuitWidgetTest, RobotGroupsLinesAndLegendAreDrawn)
{
    start(10, {7});
    const QImage img = grab();
    // Two robots, two frame colours.
    EXPECT_NE(node(1).strRobot, node(10).strRobot);
    EXPECT_NE(node(1).BackColor(), node(10).BackColor());
    EXPECT_EQ(img.pixelColor(framePoint(node(1))), model(node(1).BackColor()));
    EXPECT_EQ(img.pixelColor(framePoint(node(10))), model(node(10).BackColor()));
    // Every shown line in its colour where no node covers it.
    int lines = 0;
    for (auto* array : {&form.LineH, &form.LineV})
        for (int16_t i = 1; i <= array->UBound(); ++i) {
            const form::Line& l = (*array)(i);
            if (!l.isShown()) continue;
            ++lines;
            EXPECT_EQ(img.pixelColor(linePoint(l)), shown(l.BorderColor())) << l.qualifiedName();
        }
    EXPECT_GT(lines, 0);
    // The legend squares in the colours the layout gave them.
    for (const form::Shape* sq : {&form.shpMarkedNode, &form.shpNodeNotReady, &form.shpNodeErrror, &form.shpNodeReady})
        EXPECT_EQ(img.pixelColor(centre(*sq)), model(sq->BackColor())) << sq->name();
    // The strips name the marked node's robot group and number.
    EXPECT_TRUE(form.picRobot.isShown());
    EXPECT_FALSE(widget.elementRect(form.lblRobot).isEmpty());
}

TEST_F(CircuitWidgetTest, LampsShowWithGraphState)
{
    widget.setGraphState(true);
    start(4, {3});
    elements::QuvDiagNode& n = node(3);
    ASSERT_TRUE(n.stateIndicator().isShown());
    const QImage img = grab();
    int lamps = 0;
    for (form::Label& lamp : n.stateIndicator().lblVisState) {
        if (!lamp.isShown()) continue;
        const QRect r = widget.elementRect(lamp);
        if (r.width() < 4 || r.height() < 4) continue;
        ++lamps;
        EXPECT_EQ(img.pixelColor(r.topLeft() + QPoint(1, 1)), model(lamp.BackColor())) << lamp.qualifiedName();
    }
    EXPECT_GT(lamps, 0);
}

// Where a ring line crosses a tile, the tile covers it: the panel's colour on the line's row
// between the panel's border and the icon; the line shows again in the frame margin, where it
// meets the tile.
TEST_F(CircuitWidgetTest, TilesLieAboveTheRingLinesThatCrossThem)
{
    start(7);
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "compact");
        if (large) widget.Zoom();
        const QImage img = grab();
        int crossings = 0;
        for (int16_t i = 1; i <= 7; ++i) {
            elements::QuvDiagNode& n = node(i);
            const QRect box = widget.elementRect(n);
            const QRect panel = widget.elementRect(n.Shape1);
            const QRect icon = widget.elementRect(n.icoViewIcon);
            const int border = static_cast<int>(n.Shape1.BorderWidth()) * 2 + 1;
            for (int16_t k = 1; k <= form.LineH.UBound(); ++k) {
                const int y = widget.elementRect(form.LineH(k)).center().y();
                if (panel.isEmpty() || y <= panel.top() + border || y >= panel.bottom() - border) continue;
                ++crossings;
                EXPECT_EQ(img.pixelColor((panel.left() + border + icon.left()) / 2, y), model(n.Shape1.BackColor())) << i;
                EXPECT_EQ(img.pixelColor((box.left() + panel.left()) / 2, y), shown(form.LineH(k).BorderColor())) << i;
            }
        }
        EXPECT_GE(crossings, 3);
    }
}

// With four visible states each lamp is in sight whole in its tile, in the compact and the
// large layout and at every zoom: its own colour at its lower corners, clear of icon and labels.
TEST_F(CircuitWidgetTest, FourVisibleStatesShowFourLampsInATile)
{
    widget.setGraphState(true);
    start(7);
    for (bool large : {false, true}) {
        if (large) widget.Zoom();
        elements::QuvDiagNode& n = node(1);  // the pendant's four states
        ASSERT_EQ(n.VisStates()->Count(), 4);
        ASSERT_EQ(n.iSize() == elements::QuvDiagNode::kSizeLarge, large);
        const form::Color colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF};
        for (int16_t i = 1; i <= 4; ++i) n.stateIndicator().lblVisState(i).setBackColor(colours[i - 1]);
        for (double zoom : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(std::string(large ? "large" : "compact") + " at zoom " + std::to_string(zoom));
            widget.setZoom(zoom);
            const QImage img = grab();
            const QRect tile = widget.elementRect(n);
            std::vector<QRect> covered = {widget.elementRect(n.icoViewIcon)};
            for (const form::Label* l : {&n.Label1, &n.Label2})
                if (l->isShown()) covered.push_back(widget.elementRect(*l));
            EXPECT_EQ(covered.size(), large ? 3u : 1u);
            for (int16_t i = 1; i <= 4; ++i) {
                const QRect r = widget.elementRect(n.stateIndicator().lblVisState(i));
                ASSERT_GE(r.width(), 4) << i;
                EXPECT_TRUE(tile.contains(r)) << i;
                for (const QRect& c : covered) EXPECT_FALSE(c.intersects(r)) << i;
                // The lower corners: the caption takes the top.
                for (const QPoint& p : {r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1)})
                    EXPECT_EQ(img.pixelColor(p), model(colours[i - 1])) << i << " at " << p.x() << "," << p.y();
            }
        }
        widget.setZoom(1.0);
    }
}

TEST_F(CircuitWidgetTest, ArrowKeysMoveTheMarkAndThePanelsFollow)
{
    start(4);
    key(Qt::Key_Right);
    EXPECT_EQ(marked(), 2);
    QImage img = grab();
    EXPECT_EQ(img.pixelColor(panelPoint(node(2))), model(node(2).iOKColor));
    EXPECT_EQ(img.pixelColor(panelPoint(node(1))), model(cyan));
    key(Qt::Key_Left);
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(grab().pixelColor(panelPoint(node(1))), model(node(1).iOKColor));
}

TEST_F(CircuitWidgetTest, AGridClickInTheStateViewUpdatesTheDescription)
{
    start(4, {3});
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    widget.ShowState();
    settle();
    form::Grid& g = form.grdGlobal;
    ASSERT_TRUE(g.isShown());
    ASSERT_GT(g.Rows(), 2);
    const std::string before = form.lblCaption.Caption();
    // A click on the second row's state column.
    const QRect box = widget.elementRect(g);
    const double s = widget.zoom() / 15.0;
    const int y = box.top() + 1 + static_cast<int>((g.RowHeight(0) + g.RowHeight(1) + g.RowHeight(2) / 2) * s);
    const int x = box.left() + 1 + static_cast<int>((g.ColWidth(0) + g.ColWidth(1) / 2) * s);
    click(QPoint(x, y));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(form.focused(), &g);
    EXPECT_NE(form.lblCaption.Caption(), before);
    // The picture shows the new description where the model holds it.
    EXPECT_EQ(onScreen(), grab());
}

TEST_F(CircuitWidgetTest, ATreeEditChangesTheSwatchAndEnterStartsEditing)
{
    start(4);
    widget.ShowConf();
    settle();
    form::Tree& t = form.trvConfQuv;
    ASSERT_TRUE(t.isShown());
    const int32_t err = t.find("ErrVal");
    ASSERT_NE(err, 0);
    // Walk there with the keys, as the operator does.
    click(centre(t) + QPoint(0, widget.elementRect(t).height() / 2 - 6));
    ASSERT_EQ(form.focused(), &t);
    for (int k = 0; k < 100 && t.SelectedItem() != err; ++k) {
        if (t.SelectedItem() != 0 && t.childCount(t.SelectedItem()) > 0 && !t.entry(t.SelectedItem()).Expanded) key(Qt::Key_Right);
        else key(Qt::Key_Down);
    }
    ASSERT_EQ(t.SelectedItem(), err);
    key(Qt::Key_Return);
    ASSERT_EQ(t.editing(), err);
    auto* editor = widget.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), t.entry(err).Text);
    const int row = editor->geometry().center().y();
    const int editorLeft = editor->geometry().left();
    const QRect tree = widget.elementRect(t);
    const auto swatchIn = [&](const QImage& img, form::Color c) {
        for (int x = tree.left(); x < editorLeft; ++x)
            if (img.pixelColor(x, row) == model(c)) return true;
        return false;
    };
    const form::Color oldColour = control::DisplayForm::colorlist[static_cast<std::size_t>(t.entry(err).Image - 1)];
    EXPECT_TRUE(swatchIn(grab(), oldColour));
    // Colour number 4 is blue.
    editor->setText("4");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    settle();
    EXPECT_EQ(t.editing(), 0);
    EXPECT_EQ(t.entry(err).Text, "4");
    EXPECT_EQ(t.entry(err).Image, 5);
    const QImage img = onScreen();
    EXPECT_TRUE(swatchIn(img, control::DisplayForm::colorlist[4]));
    EXPECT_FALSE(swatchIn(img, oldColour));
    EXPECT_EQ(img, grab());
}

// The swatch the configuration tree shows for a colour number is the colour the tiles take for
// it after saving: one palette for every number 0..15.
TEST_F(CircuitWidgetTest, TheSwatchOfEveryColourNumberIsTheTileColour)
{
    start(2);
    form::Tree& t = form.trvConfQuv;
    for (int k = 0; k <= 15; ++k) {
        SCOPED_TRACE(k);
        widget.ShowConf();
        settle();
        const int32_t ok = t.find("OkVal");
        ASSERT_NE(ok, 0);
        t.EnsureVisible(ok);
        t.setSelectedItem(ok);
        ASSERT_TRUE(t.StartLabelEdit());
        settle();
        auto* editor = widget.findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible());
        const int row = editor->geometry().center().y();
        const int editorLeft = editor->geometry().left();
        t.EndLabelEdit(std::to_string(k));
        ASSERT_EQ(t.entry(ok).Image, k + 1);
        // The swatch lies left of the text inside a black outline: the pixel inside the first
        // black one met going left from the text.
        const QImage conf = grab();
        int x = editorLeft - 1;
        while (x > 0 && conf.pixelColor(x, row) != QColor(Qt::black)) --x;
        const QColor swatch = conf.pixelColor(x - 1, row);
        widget.SaveConf();
        widget.CloseView();
        widget.SetNodeConfig(1);
        node(1).setbMarked(true);
        const QImage tiles = grab();
        EXPECT_EQ(node(1).iOKColor, QuvCircuit::GetColor(k));
        EXPECT_EQ(tiles.pixelColor(panelPoint(node(1))), swatch);
        EXPECT_EQ(swatch, model(QuvCircuit::GetColor(k)));
    }
}

TEST_F(CircuitWidgetTest, ScrollBarsOfTheLargeLayoutMoveTheCanvas)
{
    start(12);
    widget.Zoom();
    settle();
    form::ScrollBar& bar = form.VScroll1;
    ASSERT_TRUE(bar.isShown());
    const double top = form.picture1.Top();
    const QRect before = widget.elementRect(node(1));
    const QRect b = widget.elementRect(bar);
    // The bottom arrow, then the top arrow.
    click(QPoint(b.center().x(), b.bottom() - 3));
    EXPECT_EQ(form.focused(), &bar);
    EXPECT_LT(form.picture1.Top(), top);
    EXPECT_LT(widget.elementRect(node(1)).top(), before.top());
    EXPECT_EQ(onScreen(), grab());
    click(QPoint(b.center().x(), b.top() + 3));
    EXPECT_EQ(form.picture1.Top(), top);
    EXPECT_EQ(widget.elementRect(node(1)), before);
    EXPECT_EQ(onScreen(), grab());
    if (form.HScroll1.isShown()) {
        const QRect h = widget.elementRect(form.HScroll1);
        const double left = form.picture1.Left();
        click(QPoint(h.right() - 3, h.center().y()));
        EXPECT_LT(form.picture1.Left(), left);
        EXPECT_EQ(onScreen(), grab());
    }
}

// After every input, what is on screen (the widget's own repaints) is what a full paint of the
// model shows now: the selection, the current cell, the mark and the canvas's position.
TEST_F(CircuitWidgetTest, WhatIsOnScreenAgreesWithTheModelAfterEveryInput)
{
    start(12, {5});
    struct Step {
        const char* name;
        std::function<void()> input;
    };
    const std::vector<Step> steps = {
        {"Right", [&] { key(Qt::Key_Right); }},
        {"Down", [&] { key(Qt::Key_Down); }},
        {"Zoom", [&] { widget.Zoom(); }},
        {"Down in the large layout", [&] { key(Qt::Key_Down); }},
        {"vertical bar", [&] {
             const QRect b = widget.elementRect(form.VScroll1);
             click(QPoint(b.center().x(), b.bottom() - 3));
         }},
        {"UnZoom", [&] { widget.UnZoom(); }},
        {"state view", [&] { widget.ShowState(); }},
        {"grid Down", [&] {
             form.setFocus(form.grdGlobal);
             key(Qt::Key_Down);
         }},
        {"back", [&] { widget.CloseView(); }},
        {"tick", [&] { tick(); }},
    };
    for (const Step& s : steps) {
        s.input();
        settle();
        EXPECT_EQ(onScreen(), grab()) << s.name;
        // The mark the model holds is the node drawn marked.
        EXPECT_TRUE(node(marked()).bMarked()) << s.name;
    }
}

TEST_F(CircuitWidgetTest, NothingIsRepaintedWhilePollsFindTheCircuitUnchanged)
{
    start(8, {2});
    tick();
    PaintCounter counter;
    widget.installEventFilter(&counter);
    ASSERT_TRUE(form.Timer1.Enabled());
    for (int i = 0; i < 5; ++i) tick();
    widget.removeEventFilter(&counter);
    EXPECT_EQ(counter.paints, 0);
    // A changed file is read by the next poll and repainted once.
    simulationFile(8, {2, 4});
    widget.installEventFilter(&counter);
    tick();
    widget.removeEventFilter(&counter);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(node(4).Shape1.BackColor(), node(4).iNRColor);
    EXPECT_EQ(onScreen(), grab());
}

}  // namespace
}  // namespace quv::test
