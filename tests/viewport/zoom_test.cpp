/*
 * Checks that switching between the large and the compact layout draws the same as laying out
 * afresh. The tests lay out a model, call Zoom or UnZoom on the display and compare the form's
 * geometry, either as a whole picture or as single positions after scrolling. The canvas offset,
 * the bar values and the remembered scroll positions are separate state, and a switch does not
 * treat them alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "graph/layout_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

class Zooming : public test::LayoutTest {
protected:
    // What a layout drew: each element's place, size mode and links, each line's ends.
    using Picture = std::vector<std::tuple<std::string, double, double, double, double, int>>;
    // Flattens the form into rows so that two layouts compare with one ==. Node links and line
    // ends share tuple slots, which works because a row starts with its element's name.
    Picture picture()
    {
        Picture p;
        for (const elements::QuvDiagNode& e : form().QuvDiagNode) {
            // Index 0 is the template the nodes are made from, not a drawn node.
            if (e.index() == 0) continue;
            p.emplace_back(e.dumpName(), e.Left(), e.Top(), e.iNodeAfter, e.iNodeUnder, e.iSize());
        }
        for (const auto* lines : {&form().LineH, &form().LineV})
            for (const form::Line& l : *lines)
                if (l.index() > 0) p.emplace_back(l.dumpName(), l.X1(), l.Y1(), l.X2(), l.Y2(), l.BorderWidth());
        // With the canvas in the picture, a scroll offset left behind counts as a difference.
        p.emplace_back("canvas", form().picture1.Left(), form().picture1.Top(), form().picture1.Width(), form().picture1.Height(), 0);
        return p;
    }

    // The picture a fresh display draws for count nodes in one layout.
    Picture freshPicture(int count, bool large)
    {
        display.reset();
        model(count);
        // EXPECT, because ASSERT returns without a value and so cannot stand in a function that
        // returns a Picture.
        EXPECT_TRUE(large ? layout().SetCircuit() : layout().SetCircuitCompact());
        return picture();
    }

    void expectShown()
    {
        EXPECT_TRUE(form().picture1.Visible());
        EXPECT_FALSE(form().Label1.Visible());
    }
};

TEST_F(Zooming, RoundTripsDrawWhatAFreshLayoutDraws)
{
    for (int n : {12, 32}) {
        SCOPED_TRACE(std::to_string(n) + " nodes");
        const Picture large = freshPicture(n, true);
        const Picture compact = freshPicture(n, false);

        display.reset();
        model(n);
        ASSERT_TRUE(layout().SetCircuitCompact());
        // The second round starts from a layout that was itself switched, which shows leftovers
        // that add up.
        for (int round = 0; round < 2; ++round) {
            display->Zoom();
            expectShown();
            EXPECT_EQ(picture(), large);
            EXPECT_TRUE(form().HScroll1.Visible());
            EXPECT_TRUE(form().shpDummy.Visible());
            EXPECT_EQ(display->circuit()->iMarkedNode, 1);
            display->UnZoom();
            expectShown();
            EXPECT_EQ(picture(), compact);
            EXPECT_FALSE(form().HScroll1.Visible());
            EXPECT_FALSE(form().shpDummy.Visible());
        }
    }
}

TEST_F(Zooming, UnZoomPutsTheScrolledCanvasBackAndKeepsTheRememberedPositions)
{
    model(12);
    ASSERT_TRUE(layout().SetCircuit());
    // The bar handlers snap 60 to 100 on both bars, so the canvas is moved left and up before the
    // switch.
    form().HScroll1.setValue(60);
    form().VScroll1.setValue(60);
    ASSERT_LT(form().picture1.Left(), 0);
    ASSERT_LT(form().picture1.Top(), 0);

    display->UnZoom();
    EXPECT_EQ(form().picture1.Left(), 0);
    EXPECT_EQ(form().picture1.Top(), 0);
    EXPECT_EQ(form().picRobot.Left(), 2500);
    EXPECT_EQ(form().picRobot.Top(), 40);
    EXPECT_EQ(form().picNodeNr.Left(), 4000);
    EXPECT_EQ(form().picNodeNr.Top(), 40);
    // UnZoom puts the canvas back to 0 but leaves these at the 100 the bars had snapped to.
    EXPECT_EQ(layout().hScrollPos, 100);
    EXPECT_EQ(layout().vScrollPos, 100);
    EXPECT_FALSE(form().HScroll1.Visible());
    EXPECT_FALSE(form().VScroll1.Visible());
}

TEST_F(Zooming, ZoomOfAScrolledViewStartsFromAnUnscrolledCanvas)
{
    model(12);
    ASSERT_TRUE(layout().SetCircuit());
    form().HScroll1.setValue(60);
    form().VScroll1.setValue(60);

    display->Zoom();
    // The bars are back at their start values, so the canvas must be too.
    EXPECT_EQ(form().HScroll1.Value(), 0);
    EXPECT_EQ(form().VScroll1.Value(), 1);
    EXPECT_EQ(form().picture1.Left(), 0);
    EXPECT_EQ(form().picture1.Top(), 0);
    EXPECT_EQ(form().picRobot.Left(), 2500);
    EXPECT_EQ(form().picNodeNr.Top(), 40);
    // Every node can be brought into view again, both ways round.
    for (int i = 0; i < 24; ++i) {
        // 24 steps take the mark twice round the 12 nodes. SetPrevious passes a failure on, so a
        // bar driven beyond its range would show here.
        EXPECT_NO_THROW(display->SetPrevious()) << i;
        const elements::QuvDiagNode& e = node(display->circuit()->iMarkedNode);
        // The canvas offset plus the node's own position is its place on screen; below 0 its left
        // edge would be cut off.
        EXPECT_GE(form().picture1.Left() + e.Left(), 0) << i;
    }
}

TEST_F(Zooming, AGapInTheElementsFailsToTheHostWithThePlaceholderShown)
{
    model(3);
    ASSERT_TRUE(layout().SetCircuit());
    form().QuvDiagNode.Unload(2);
    // The display is not rebuilt between the turns, so UnZoom starts from the state the failed
    // Zoom left.
    for (bool zoom : {true, false}) {
        try {
            if (zoom) display->Zoom();
            else display->UnZoom();
            ADD_FAILURE() << "the gap went unnoticed";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), errElementMissing);
        }
        EXPECT_FALSE(form().picture1.Visible());
        EXPECT_TRUE(form().Label1.Visible());
    }
}

}  // namespace
}  // namespace quv
