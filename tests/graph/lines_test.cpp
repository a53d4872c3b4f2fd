/*
 * Checks the lines that join the laid-out elements into a ring, and the neighbour links between
 * elements. Each case lays out a new display and compares the loaded horizontal and vertical
 * lines, in load order, with segments computed from the grid's row count. The links are compared
 * with small tables first and then, for 1 to 32 nodes, with each other and with the element
 * positions.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "layout_fixture.h"

namespace quv {
namespace {

class Lines : public test::LayoutTest {
protected:
    // The assertion leaves only this function when a layout fails; the calling test goes on. The
    // display is dropped first, since a layout needs elements that are not loaded yet.
    void fresh(int count, bool large)
    {
        display.reset();
        model(count);
        ASSERT_TRUE(large ? layout().SetCircuit() : layout().SetCircuitCompact());
    }

    struct Seg {
        double x1, y1, x2, y2;
        bool operator==(const Seg&) const = default;
    };
    static Seg seg(const form::Line& l) { return {l.X1(), l.Y1(), l.X2(), l.Y2()}; }
    // Returns the loaded lines in array order without the template at index 0, so the expected
    // lists must name the segments in the order they are loaded.
    std::vector<Seg> segs(form::ControlArray<form::Line>& lines)
    {
        std::vector<Seg> r;
        for (const form::Line& l : lines) {
            if (l.index() == 0) continue;
            EXPECT_TRUE(l.Visible()) << l.dumpName();
            r.push_back(seg(l));
        }
        return r;
    }
};

// Y of the row lines and of the return line (below 1 or 3 rows) of both layouts.
struct LineGeometry {
    bool large;
    std::array<double, 4> rowY;
    double return1;
    double return3;
    double innerLeft;
    int16_t width;
};
// In both layouts a row line lies 465 below the top of its elements: 538 + 465 = 1003 here and 342
// + 465 = 807 in the compact one. Moving the elements means moving these values too.
const LineGeometry kLargeLines{true, {1003, 3371, 5739, 8107}, 2782.5, 7417.5, 350, 3};
const LineGeometry kCompactLines{false, {807, 2029, 3251, 4473}, 1832.5, 4567.5, 175, 2};

TEST_F(Lines, TheRingRunsThroughEveryRowForEveryNodeCount)
{
    for (const LineGeometry* g : {&kLargeLines, &kCompactLines}) {
        for (int n = 1; n <= 32; ++n) {
            SCOPED_TRACE((g->large ? "large, " : "compact, ") + std::to_string(n) + " nodes");
            fresh(n, g->large);
            const int16_t rows = display->iRowNr();
            const double right = form().picture1.Width() - 200;
            std::vector<Seg> h;
            for (int16_t i = 1; i <= rows; ++i) {
                // With three or more rows, rows 2 and 3 begin at the inner left line that joins
                // them. The outer left line at 100 passes them on its way back to row 1.
                const double x1 = (i == 2 || i == 3) && rows > 2 ? g->innerLeft : 100;
                const double y = g->rowY[static_cast<std::size_t>(i - 1)];
                h.push_back({x1, y, right, y});
            }
            // An odd number of rows ends at the right edge, so a separate return line below leads
            // back to the left. With 2 or 4 rows the last row itself ends at the left.
            if (rows == 1) h.push_back({100, g->return1, right, g->return1});
            if (rows == 3) h.push_back({100, g->return3, right, g->return3});
            EXPECT_EQ(segs(form().LineH), h);

            const double y1 = g->rowY[0];
            std::vector<Seg> v;
            if (rows == 1) v = {{100, y1, 100, g->return1}, {right, y1, right, g->return1}};
            if (rows == 2) v = {{100, y1, 100, g->rowY[1]}, {right, y1, right, g->rowY[1]}};
            if (rows >= 3) {
                // The lower end of the ring is the return line for 3 rows and row 4 otherwise.
                const double y4 = rows == 3 ? g->return3 : g->rowY[3];
                v = {{100, y1, 100, y4},
                     {right, y1, right, g->rowY[1]},
                     {right, g->rowY[2], right, y4},
                     {g->innerLeft, g->rowY[1], g->innerLeft, g->rowY[2]}};
            }
            EXPECT_EQ(segs(form().LineV), v);
            for (const auto* lines : {&form().LineH, &form().LineV})
                for (const form::Line& l : *lines) EXPECT_EQ(l.BorderWidth(), g->width) << l.dumpName();
            // The row lines run through the circuit lines of the elements of their row.
            EXPECT_EQ(node(1).Top() + node(1).pLinePosY(), g->rowY[0]);
        }
    }
}

TEST_F(Lines, ThirtyThreeNodesOrMoreSetOnlyTheTemplateWidths)
{
    model(33);
    // Element 1 is loaded by hand because no layout ran. Its size 0 stands for the compact layout,
    // which gives the template lines width 2.
    auto& e1 = form().QuvDiagNode.Load(1);
    e1.setiSize(0);
    layout().SetLines(4, 9);
    EXPECT_EQ(form().LineH(0).BorderWidth(), 2);
    EXPECT_EQ(form().LineV(0).BorderWidth(), 2);
    EXPECT_EQ(form().LineH.Count(), 1);
    EXPECT_EQ(form().LineV.Count(), 1);
}

TEST_F(Lines, NeighbourLinksFollowTheGridNotTheCircuit)
{
    struct Link {
        int16_t nr, before, after, over, under;
    };
    struct Case {
        int n;
        std::vector<Link> links;
    };
    // A 0 means no neighbour. With 4 nodes, row 2 reads 4, 3, so node 4 has 3 after it although 3
    // comes first in the circuit. With 7 nodes, node 7 stands alone in row 3 and has just node 6
    // above it.
    const Case cases[] = {
        {1, {{1, 0, 0, 0, 0}}},
        {2, {{1, 0, 2, 0, 0}, {2, 1, 0, 0, 0}}},
        {4, {{1, 0, 2, 0, 4}, {2, 1, 0, 0, 3}, {4, 0, 3, 1, 0}, {3, 4, 0, 2, 0}}},
        // Row 2 reads 0, 5, 4: the empty cell is no neighbour.
        {5, {{1, 0, 2, 0, 0}, {2, 1, 3, 0, 5}, {3, 2, 0, 0, 4}, {5, 0, 4, 2, 0}, {4, 5, 0, 3, 0}}},
        {7, {{7, 0, 0, 6, 0}, {6, 0, 5, 1, 7}, {3, 2, 0, 0, 4}}},
    };
    for (bool large : {true, false}) {
        for (const auto& c : cases) {
            fresh(c.n, large);
            for (const auto& l : c.links) {
                const elements::QuvDiagNode& e = node(l.nr);
                EXPECT_EQ(e.iNodeBefore, l.before) << c.n << " nodes, node " << l.nr;
                EXPECT_EQ(e.iNodeAfter, l.after) << c.n << " nodes, node " << l.nr;
                EXPECT_EQ(e.iNodeOver, l.over) << c.n << " nodes, node " << l.nr;
                EXPECT_EQ(e.iNodeUnder, l.under) << c.n << " nodes, node " << l.nr;
            }
        }
    }
    // Every count: links come in pairs and lie in the same row or column.
    for (int n = 1; n <= 32; ++n) {
        fresh(n, true);
        for (int16_t i = 1; i <= n; ++i) {
            const elements::QuvDiagNode& e = node(i);
            // A link of 0 is skipped, because index 0 is the template and not a neighbour.
            if (e.iNodeAfter) {
                EXPECT_EQ(node(e.iNodeAfter).iNodeBefore, i) << n << ": " << i;
            }
            if (e.iNodeBefore) {
                EXPECT_EQ(node(e.iNodeBefore).iNodeAfter, i) << n << ": " << i;
            }
            if (e.iNodeUnder) {
                EXPECT_EQ(node(e.iNodeUnder).iNodeOver, i) << n << ": " << i;
            }
            if (e.iNodeOver) {
                EXPECT_EQ(node(e.iNodeOver).iNodeUnder, i) << n << ": " << i;
            }
            // Equal tops show that a link to the side stays in its row; equal lefts below show
            // that a link downwards stays in its column.
            if (e.iNodeAfter) {
                EXPECT_EQ(node(e.iNodeAfter).Top(), e.Top());
            }
            if (e.iNodeUnder) {
                EXPECT_EQ(node(e.iNodeUnder).Left(), e.Left());
            }
        }
    }
}

}  // namespace
}  // namespace quv
