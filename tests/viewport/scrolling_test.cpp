#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/layout_fixture.h"
#include "support/basic.h"
#include "support/failure.h"
#include "viewport/viewport.h"

namespace quv {
namespace {

class Scrolling : public test::LayoutTest {
protected:
    void SetUp() override
    {
        model(12);  // 3 x 4, scroll bars shown
        ASSERT_TRUE(layout().SetCircuit());
        ASSERT_TRUE(form().HScroll1.Visible());
        columnPitch = form().picture1.Width() / 4;
        rowPitch = form().picture1.Height() / 3;
    }

    double canvasLeft() { return form().picture1.Left(); }
    double canvasTop() { return form().picture1.Top(); }

    double columnPitch = 0;
    double rowPitch = 0;
};

TEST_F(Scrolling, TheHorizontalBarSnapsToWholeColumns)
{
    form::ScrollBar& bar = form().HScroll1;
    bar.setSmallChange(33);
    struct Case {
        int16_t set;
        int16_t shown;     // the value after the handler
        int columns;       // canvas movement in columns, to the left positive
    };
    const Case cases[] = {
        {10, 33, 1},   // right: up to the next multiple
        {32, 0, -1},   // left: down to the multiple below
        {99, 99, 3},   // one jump of three columns
        {100, 100, 1}, // 132, clamped to Max; the canvas still moves a column
        {0, 0, -4},    // 100 is no multiple: 0 - 100 is 4 small changes in floor
    };
    double left = canvasLeft();
    double strip = form().picRobot.Left();
    for (const auto& c : cases) {
        bar.setValue(c.set);
        EXPECT_EQ(bar.Value(), c.shown) << c.set;
        EXPECT_EQ(layout().hScrollPos, c.shown) << c.set;
        left -= CInt(columnPitch * c.columns);
        strip += CInt(columnPitch * c.columns);
        EXPECT_EQ(canvasLeft(), left) << c.set;
        // The strips stay in place on screen.
        EXPECT_EQ(form().picRobot.Left(), strip) << c.set;
        EXPECT_EQ(form().picNodeNr.Left() + canvasLeft(), control::DisplayForm::nodeNrStripLeft) << c.set;
    }
}

TEST_F(Scrolling, TheVerticalBarRestsAtMinMiddleAndMax)
{
    form::ScrollBar& bar = form().VScroll1;
    struct Case {
        int16_t set;
        int16_t shown;
        int rows;  // canvas movement in rows, upwards positive
    };
    const Case cases[] = {{20, 51, 1}, {60, 100, 1}, {99, 51, -1}, {30, 1, -1}};
    double top = canvasTop();
    for (const auto& c : cases) {
        bar.setValue(c.set);
        EXPECT_EQ(bar.Value(), c.shown) << c.set;
        EXPECT_EQ(layout().vScrollPos, c.shown) << c.set;
        top -= CInt(rowPitch * c.rows);
        EXPECT_EQ(canvasTop(), top) << c.set;
        EXPECT_EQ(form().picRobot.Top() + canvasTop(), control::DisplayForm::stripTop) << c.set;
    }
    // With Max 101 the middle 51.5 rounds to 52, above the middle: straight to Max.
    bar.setMax(101);
    bar.setValue(20);
    EXPECT_EQ(bar.Value(), 101);
    EXPECT_EQ(canvasTop(), top - CInt(rowPitch));
}

TEST_F(Scrolling, HiddenBarsMoveNothing)
{
    form().HScroll1.setVisible(false);
    form().VScroll1.setVisible(false);
    form().HScroll1.setValue(60);
    form().VScroll1.setValue(60);
    EXPECT_EQ(canvasLeft(), 0);
    EXPECT_EQ(canvasTop(), 0);
    EXPECT_EQ(layout().hScrollPos, 0);
    EXPECT_EQ(layout().vScrollPos, 1);
}

TEST_F(Scrolling, StepsCompareWithTwoThirdsOfTheWidthAndTheFullHeight)
{
    viewport::Viewport& v = shell::internals(*display).viewport;
    elements::QuvDiagNode& e = node(1);
    struct Case {
        double left, width, top, height;
        int16_t h, v;
    };
    const Case cases[] = {
        {3800, 1400, 538, 1830, 0, 0},                  // right edge exactly at 5200
        {3801, 1400, 538, 1830, 3, 0},                  // one twip further
        {-1, 1400, 3585, 1830, -3, 0},                  // left of the area; bottom exactly at 5415
        {-100, 9000, 3586, 1830, -3, 3},                // wider than the area: the left test wins
        {682, 1400, -1, 9000, 0, -3},                   // above the area wins over below
    };
    for (const auto& c : cases) {
        e.setGeometry(c.left, c.top, c.width, c.height);
        EXPECT_EQ(v.GetHScrollStep(), c.h) << c.left << " " << c.width;
        EXPECT_EQ(v.GetVScrollStep(), c.v) << c.top << " " << c.height;
    }
}

TEST_F(Scrolling, MarkingBringsTheNodeIntoViewColumnByColumn)
{
    // Node 3 ends at 6806, beyond two thirds of 7800: the bar asks for 3, which snaps to 50.
    display->SetNext();
    EXPECT_EQ(form().HScroll1.Value(), 0);
    display->SetNext();
    EXPECT_EQ(form().HScroll1.Value(), 50);
    EXPECT_EQ(canvasLeft(), -CInt(columnPitch));
    // Back to node 1, which now lies left of the area.
    display->SetPrevious();
    display->SetPrevious();
    EXPECT_EQ(form().HScroll1.Value(), 0);
    EXPECT_EQ(canvasLeft(), 0);
    // Node 9 lies in row 3, below the visible height: one row down.
    display->circuit()->iMarkedNode = 8;
    display->SetNext();
    EXPECT_EQ(form().VScroll1.Value(), 51);
    EXPECT_EQ(canvasTop(), -CInt(rowPitch));
}

TEST_F(Scrolling, AValueBeyondTheBarStopsNextFailsPreviousAndTheKeyGoesOn)
{
    form::ScrollBar& bar = form().HScroll1;
    bar.setSmallChange(1);
    layout().hScrollPos = 99;
    bar.setValue(99);
    // Node 3 lies right of two thirds: 99 + 3 is beyond Max.
    display->circuit()->iMarkedNode = 2;
    node(2).setbMarked(false);
    display->SetNext();
    EXPECT_EQ(display->circuit()->iMarkedNode, 3);
    EXPECT_EQ(bar.Value(), 99);

    node(3).setbMarked(false);
    display->circuit()->iMarkedNode = 4;
    try {
        display->SetPrevious();
        ADD_FAILURE() << "the value beyond Max went unnoticed";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), errInvalidProperty);
    }
    // The key handler goes on: the mark is highlighted all the same.
    node(3).setbMarked(false);
    form().pressKey(65);
    EXPECT_TRUE(node(3).bMarked());
    EXPECT_EQ(bar.Value(), 99);
}

}  // namespace
}  // namespace quv
