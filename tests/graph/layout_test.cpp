/*
 * Lays out circuits of ready nodes in both sizes, large and compact, and compares the result with
 * fixed tables. SetView turns a node count into a grid whose rows run in alternating directions,
 * and SetCircuit or SetCircuitCompact then loads one element per node, places it and sets up
 * canvas, scroll bars, colours, robot groups and captions. Failures inside a layout come back as
 * false plus a host event and a log entry, not as an exception. A display can be laid out once, so
 * most tests start each case with a new one. The last tests check the text helpers for type names,
 * labels and lamp lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "graph/layoutstyle.h"
#include "graph/nodetext.h"
#include "graph/nodetypes.h"
#include "layout_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

using Rows = std::vector<std::vector<int16_t>>;

class Layout : public test::LayoutTest {
protected:
    // Picks the layout under test: true for the large one, false for the compact one. The result
    // is false when the layout took its failure path.
    bool lay(bool large) { return large ? layout().SetCircuit() : layout().SetCircuitCompact(); }

    // A new display over count ready nodes, laid out.
    bool fresh(int count, bool large, const std::vector<uint8_t>& types = {})
    {
        // The old display has to go first: model() creates one only when there is none, and a
        // second layout over loaded elements fails. The events are cleared after that, so a test
        // sees just those of its own layout.
        display.reset();
        host.events.clear();
        model(count, types);
        return lay(large);
    }
};

TEST_F(Layout, GridSizeAndSerpentineNumberingByNodeCount)
{
    struct Case {
        int16_t n;
        int16_t rows;
        int16_t columns;
    };
    // Up to 3 nodes take one row, 4 to 6 two, 7 to 12 three and more take four; the columns are
    // the count divided by the rows, rounded up. For 17 nodes that is 17 / 4, so 5 columns.
    // SetView still answers 4 by 9 for 33 nodes, although a layout places none of them.
    const Case sizes[] = {{1, 1, 1},   {2, 1, 2},   {3, 1, 3},   {4, 2, 2},   {5, 2, 3},   {6, 2, 3},   {7, 3, 3},
                          {8, 3, 3},   {9, 3, 3},   {10, 3, 4},  {11, 3, 4},  {12, 3, 4},  {13, 4, 4},  {16, 4, 4},
                          {17, 4, 5},  {20, 4, 5},  {21, 4, 6},  {24, 4, 6},  {25, 4, 7},  {28, 4, 7},  {29, 4, 8},
                          {32, 4, 8},  {33, 4, 9}};
    // SetView takes the count as an argument, so one display with a single node serves all sizes.
    model(1);
    for (const auto& c : sizes) {
        const graph::ViewGrid v = layout().SetView(c.n);
        EXPECT_EQ(v.rows, c.rows) << c.n;
        EXPECT_EQ(v.columns, c.columns) << c.n;
    }

    struct Numbering {
        int16_t n;
        Rows rows;
    };
    // Odd rows count from left to right and even rows from right to left, so consecutive nodes
    // touch where a row ends. A 0 is an empty cell. With 5 nodes, 4 lies under 3 and 5 to its
    // left, which leaves the first cell of row 2 empty.
    const Numbering numberings[] = {
        {1, {{1}}},
        {4, {{1, 2}, {4, 3}}},
        {5, {{1, 2, 3}, {0, 5, 4}}},
        {7, {{1, 2, 3}, {6, 5, 4}, {7, 0, 0}}},
        {10, {{1, 2, 3, 4}, {8, 7, 6, 5}, {9, 10, 0, 0}}},
        {17, {{1, 2, 3, 4, 5}, {10, 9, 8, 7, 6}, {11, 12, 13, 14, 15}, {0, 0, 0, 17, 16}}},
        {32, {{1, 2, 3, 4, 5, 6, 7, 8}, {16, 15, 14, 13, 12, 11, 10, 9}, {17, 18, 19, 20, 21, 22, 23, 24},
              {32, 31, 30, 29, 28, 27, 26, 25}}},
    };
    for (const auto& c : numberings) EXPECT_EQ(layout().SetView(c.n).numbering.rowsFromTop(), c.rows) << c.n;
    EXPECT_TRUE(host.events.empty());
}

TEST_F(Layout, SetViewWithoutNodesReportsAndLeavesTheNumberingEmpty)
{
    logOn();
    model(1);
    // SetView traps its own subscript failure: the call returns a grid of 4 rows and 0 columns,
    // and the failure shows up in the error collection, as a host event and in the log.
    const graph::ViewGrid v = layout().SetView(0);
    EXPECT_EQ(v.rows, 4);
    EXPECT_EQ(v.columns, 0);
    EXPECT_TRUE(v.numbering.empty());
    EXPECT_EQ(display->cErrColl()->Count(), 1);
    EXPECT_EQ(display->cErrColl()->Item(1), "T(QuvFatalERR)");
    EXPECT_EQ(host.events, std::vector<std::string>{"QuvDiagError"});
    EXPECT_EQ(logCount(" QuvDisplayOCX.SetView :" + standardDescription(errSubscript)), 1u);
}

// Tops by row and lefts by column of both layouts with the control's fixed size; lefts depend
// on whether the grid has more than 2 columns.
struct Geometry {
    bool large;
    std::array<double, 4> tops;
    std::array<double, 8> lefts;
    // Used for grids of 1 or 2 columns, which begin one element width further right: 682 + 1400 =
    // 2082 in the large layout and 304 + 680 = 984 in the compact one.
    std::array<double, 2> narrowLefts;
    double width;
    double height;
    int16_t size;
};
// Large rows lie 2368 apart and large columns 2362; the compact layout uses 1222 and 920. A change
// to one spacing therefore shifts every later entry of its list.
const Geometry kLarge{true, {538, 2906, 5274, 7642}, {682, 3044, 5406, 7768, 10130, 12492, 14854, 17216}, {2082, 4444}, 1400, 1830, 1};
const Geometry kCompact{false, {342, 1564, 2786, 4008}, {304, 1224, 2144, 3064, 3984, 4904, 5824, 6744}, {984, 1904}, 680, 880, 0};

TEST_F(Layout, ElementsLieInTheirCellsAndTheCanvasFitsTheGridForEveryNodeCount)
{
    for (const Geometry* g : {&kLarge, &kCompact}) {
        for (int n = 1; n <= 32; ++n) {
            SCOPED_TRACE((g->large ? "large, " : "compact, ") + std::to_string(n) + " nodes");
            ASSERT_TRUE(fresh(n, g->large));
            const graph::NodeGrid& grid = layout().iNodeGrid();
            EXPECT_EQ(display->iRowNr(), grid.rows());
            EXPECT_EQ(display->iColNr(), grid.columns());
            // The count includes the template element with index 0, hence n + 1.
            EXPECT_EQ(form().QuvDiagNode.Count(), n + 1);
            int placed = 0;
            double bottom = 0;
            double right = 0;
            for (int16_t r = 1; r <= grid.rows(); ++r) {
                for (int16_t c = 1; c <= grid.columns(); ++c) {
                    const int16_t nr = grid(r, c);
                    if (nr == 0) continue;
                    ++placed;
                    const elements::QuvDiagNode& e = node(nr);
                    EXPECT_EQ(e.Top(), g->tops[static_cast<std::size_t>(r - 1)]) << nr;
                    const double left = grid.columns() > 2 ? g->lefts[static_cast<std::size_t>(c - 1)] : g->narrowLefts[static_cast<std::size_t>(c - 1)];
                    EXPECT_EQ(e.Left(), left) << nr;
                    EXPECT_EQ(e.Width(), g->width) << nr;
                    EXPECT_EQ(e.Height(), g->height) << nr;
                    EXPECT_EQ(e.iSize(), g->size) << nr;
                    EXPECT_EQ(e.iNodeNr, nr);
                    EXPECT_TRUE(e.Visible()) << nr;
                    EXPECT_EQ(e.Label1.Visible(), g->large) << nr;
                    // A new layout marks node 1, whatever the node count.
                    EXPECT_EQ(e.bMarked(), nr == 1) << nr;
                    bottom = std::max(bottom, e.Top() + e.Height());
                    right = std::max(right, e.Left() + e.Width());
                }
            }
            // Counts the filled cells, so a numbering that leaves out a node or uses one twice is
            // noticed.
            EXPECT_EQ(placed, n);
            EXPECT_EQ(display->circuit()->iMarkedNode, 1);
            if (g->large) {
                EXPECT_EQ(form().picture1.Height(), 1830.0 * (grid.rows() + 2));
                // Up to 9 nodes need at most 3 columns and keep the fixed width. From 10 nodes the
                // canvas grows with the columns: 4 columns give 1400 * 4 * 5 / 3 + 933.333, about
                // 10266.67. The division leaves a fraction, so this is compared with a tolerance.
                if (n <= 9) EXPECT_EQ(form().picture1.Width(), 7800);
                else EXPECT_NEAR(form().picture1.Width(), 1400.0 * grid.columns() * 5 / 3 + 933.333, 0.001);
            } else {
                EXPECT_EQ(form().picture1.Width(), 7800);
                EXPECT_EQ(form().picture1.Height(), 5415);
                // Everything lies inside the visible area.
                EXPECT_LE(bottom, 5415);
                // The tightest case is 32 nodes: the eighth column ends at 6744 + 680 = 7424 and
                // the fourth row at 4008 + 880 = 4888.
                EXPECT_LE(right, 7800);
            }
        }
    }
}

TEST_F(Layout, CountsOutsideOneToThirtyTwoLayNothingOut)
{
    logOn();
    // 33 nodes: nothing loaded, nothing reported; the canvas and the bars were set up before.
    EXPECT_FALSE(fresh(33, true));
    // Only the template element 0 is there, and the same holds for the line arrays below.
    EXPECT_EQ(form().QuvDiagNode.Count(), 1);
    EXPECT_EQ(form().LineH.Count(), 1);
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(form().HScroll1.Visible());
    // 33 nodes give 4 rows, and the canvas is two element heights taller than its rows: 4 + 2 = 6.
    EXPECT_EQ(form().picture1.Height(), 1830 * 6);

    // No node: SetView reports, then the layout takes its failure path.
    EXPECT_FALSE(fresh(0, true));
    EXPECT_EQ(form().QuvDiagNode.Count(), 1);
    EXPECT_EQ(form().LineH.Count(), 1);
    EXPECT_EQ(form().LineV.Count(), 1);
    // One event comes from SetView and one from the layout that called it. The collection still
    // holds a single entry, as it does after SetView alone.
    EXPECT_EQ(host.events, (std::vector<std::string>{"QuvDiagError", "QuvDiagError"}));
    EXPECT_EQ(display->cErrColl()->Count(), 1);
    EXPECT_EQ(logCount(" QuvDiagDisplay.SetCircuit :" + standardDescription(errSubscript)), 1u);

    EXPECT_FALSE(fresh(0, false));
    EXPECT_EQ(host.events, (std::vector<std::string>{"QuvDiagError", "QuvDiagError"}));
}

TEST_F(Layout, ALayoutOverLoadedElementsTakesTheFailurePathAndKeepsWhatItLoaded)
{
    logOn();
    ASSERT_TRUE(fresh(3, true));
    host.events.clear();
    // Elements 1 to 3 are still loaded from the first run, so loading them again fails with
    // errAlreadyLoaded. Nothing is unloaded on that path: the template and the three elements make
    // 4.
    EXPECT_FALSE(layout().SetCircuit());
    EXPECT_EQ(host.events, std::vector<std::string>{"QuvDiagError"});
    EXPECT_EQ(logCount(" QuvDiagDisplay.SetCircuit :" + standardDescription(errAlreadyLoaded)), 1u);
    EXPECT_EQ(form().QuvDiagNode.Count(), 4);
    // The host's call passes no failure on: the layout traps its own.
    host.events.clear();
    EXPECT_FALSE(display->SetCircuit());
    EXPECT_EQ(host.events, std::vector<std::string>{"QuvDiagError"});
}

TEST_F(Layout, ScrollBarsAreSetUpAboveSixNodesInTheLargeLayoutOnly)
{
    struct Case {
        int n;
        bool shown;
        int16_t vStep;
        int16_t hStep;
    };
    // Small changes: Max / (rows - 2) and Max / (columns - 2), rounded halves to even.
    const Case cases[] = {{6, false, 1, 1}, {7, true, 100, 100}, {12, true, 100, 50}, {13, true, 50, 50},
                          {17, true, 50, 33}, {25, true, 50, 20}, {32, true, 50, 17}};
    for (const auto& c : cases) {
        ASSERT_TRUE(fresh(c.n, true)) << c.n;
        const control::DisplayForm& f = form();
        EXPECT_EQ(f.VScroll1.Visible(), c.shown) << c.n;
        EXPECT_EQ(f.HScroll1.Visible(), c.shown) << c.n;
        EXPECT_EQ(f.shpDummy.Visible(), c.shown) << c.n;
        EXPECT_EQ(f.VScroll1.SmallChange(), c.vStep) << c.n;
        EXPECT_EQ(f.VScroll1.LargeChange(), c.vStep) << c.n;
        EXPECT_EQ(f.HScroll1.SmallChange(), c.hStep) << c.n;
        EXPECT_EQ(f.HScroll1.LargeChange(), c.hStep) << c.n;
        EXPECT_EQ(f.VScroll1.Value(), 1) << c.n;
        EXPECT_EQ(f.HScroll1.Value(), 0) << c.n;
        EXPECT_EQ(f.VScroll1.Min(), 1);
        EXPECT_EQ(f.VScroll1.Max(), 100);
        if (c.shown) {
            EXPECT_EQ(f.VScroll1.Height(), 5415 - 255 - 30);
            EXPECT_EQ(f.HScroll1.Width(), 7800 - 255 - 30);
            EXPECT_EQ(f.shpDummy.Top(), f.VScroll1.Height());
            EXPECT_EQ(f.shpDummy.Left(), f.HScroll1.Width());
        }
        // The remembered positions have to match the bars' start values, and the vertical one
        // counts from 1 while the horizontal one counts from 0.
        EXPECT_EQ(layout().vScrollPos, 1);
        EXPECT_EQ(layout().hScrollPos, 0);

        // The compact layout hides them and keeps the remembered positions.
        ASSERT_TRUE(fresh(c.n, false)) << c.n;
        EXPECT_FALSE(form().VScroll1.Visible());
        EXPECT_FALSE(form().HScroll1.Visible());
    }
}

TEST_F(Layout, OperatingModeFollowsTheModeBitOfBothChannels)
{
    struct Case {
        const char* what;
        uint8_t a1;
        uint8_t b1;
        int16_t before;
        int16_t after;
    };
    // 0xF7 is 0xFF without bit 3, the mode bit. Set in B1 alone it gives mode 1, in A1 alone mode
    // 2, and in both mode 0. With the bit in neither channel the mode also becomes 0, except that
    // a previous -1 is kept.
    const Case cases[] = {
        {"B only", 0xF7, 0xFF, 0, 1}, {"A only", 0xFF, 0xF7, 0, 2}, {"both", 0xFF, 0xFF, 2, 0},
        {"neither", 0xF7, 0xF7, 1, 0}, {"neither keeps -1", 0xF7, 0xF7, -1, -1}, {"B only replaces -1", 0xF7, 0xFF, -1, 1},
    };
    for (const auto& c : cases) {
        display.reset();
        QuvCircuit& m = model(3);
        // The bit counts on any node: node 2 carries it.
        for (int16_t i = 1; i <= 3; ++i) {
            // The other nodes have the bit cleared in both channels, so node 2 alone decides the
            // result.
            m.cNodes.Item(i).lDiagData.InDataA1 = i == 2 ? c.a1 : 0xF7;
            m.cNodes.Item(i).lDiagData.InDataB1 = i == 2 ? c.b1 : 0xF7;
        }
        m.iOPMode = c.before;
        ASSERT_TRUE(layout().SetCircuit()) << c.what;
        EXPECT_EQ(m.iOPMode, c.after) << c.what;
    }
}

TEST_F(Layout, RobotGroupsBeginAtEveryGpbNodeButNodeTwo)
{
    // The names have to be on disk before the layout runs, since it looks up each node's robot
    // name by group number.
    inst.writeFile("C:\\DOV\\Roboter\\Init\\QUVDIAG.INI", "[RoboName]\r\n1=Robot one\r\n2=Robot two\r\n");
    struct Case {
        std::vector<uint8_t> types;
        std::vector<std::string> robots;
        int16_t iRobNr;
    };
    // Type 8 is GPB and the group number starts at 1. In the first case node 2 is a GPB but stays
    // in group 1, and node 4 opens group 2. The last case has no GPB, so all nodes belong to group
    // 1.
    const Case cases[] = {
        {{15, 8, 9, 8}, {"Robot one", "Robot one", "Robot one", "Robot two"}, 2},
        // Node 1 already begins group 2; group 3 has no name.
        {{8, 8, 9, 8}, {"Robot two", "Robot two", "Robot two", ""}, 3},
        {{15, 10, 9}, {"Robot one", "Robot one", "Robot one"}, 1},
    };
    for (const auto& c : cases) {
        for (bool large : {true, false}) {
            ASSERT_TRUE(fresh(static_cast<int>(c.types.size()), large, c.types));
            std::vector<std::string> robots;
            for (int16_t i = 1; i <= static_cast<int16_t>(c.types.size()); ++i) robots.push_back(node(i).strRobot);
            EXPECT_EQ(robots, c.robots);
            EXPECT_EQ(display->circuit()->iRobNr, c.iRobNr);
            // The strips show node 1's group and number.
            EXPECT_EQ(form().lblRobot.Caption(), c.robots[0]);
            EXPECT_EQ(form().lblStateRobot.Caption(), c.robots[0]);
            EXPECT_EQ(form().LblNodeNr.Caption(), "Nr.: 1");
            EXPECT_EQ(form().lblStateNodeNr.Caption(), "Nr.: 1");
        }
    }
}

TEST_F(Layout, NewRobotFramesTheMarkedNodesGroupAndShowsTheMarkedNumber)
{
    ASSERT_TRUE(fresh(4, true));
    for (int16_t i = 1; i <= 4; ++i) {
        // Two groups of two nodes. The frame and ready colours differ from each other and from the
        // panel colour, so the checks can tell which one was painted where.
        node(i).strRobot = i <= 2 ? "R1" : "R2";
        node(i).iRobColor = 0x00FF00;
        node(i).iOKColor = 0xFF0000;
        node(i).Shape1.setBackColor(0x123456);
    }
    display->circuit()->iMarkedNode = 3;
    std::string name = "R2";
    layout().NewRobot(name);
    for (int16_t i = 1; i <= 4; ++i) {
        // The named group gets iRobColor as its frame, and the nodes outside it get their own
        // iOKColor.
        EXPECT_EQ(node(i).BackColor(), i <= 2 ? 0xFF0000 : 0x00FF00) << i;
        // Frames only: the panels keep their colour.
        EXPECT_EQ(node(i).Shape1.BackColor(), 0x123456) << i;
    }
    EXPECT_EQ(form().lblRobot.Caption(), "R2");
    EXPECT_EQ(form().LblNodeNr.Caption(), "Nr.: 3");

    // The same group again: no element is refreshed, the captions still follow the mark.
    node(1).setBackColor(0x111111);
    display->circuit()->iMarkedNode = -2;
    layout().NewRobot(name);
    EXPECT_EQ(node(1).BackColor(), 0x111111);
    // The number keeps a place for its sign: a positive 3 shows as "Nr.: 3", while the minus takes
    // that place here.
    EXPECT_EQ(form().LblNodeNr.Caption(), "Nr.:-2");
    EXPECT_EQ(form().lblStateNodeNr.Caption(), "Nr.:-2");

    // A ready colour of 0 (black) is no frame colour: the panel turns black, the frame stays.
    node(1).iOKColor = 0;
    // The name has to change, because a repeated one refreshes no element. No node belongs to R3,
    // so node 1 counts as outside the group and its ready colour applies.
    name = "R3";
    layout().NewRobot(name);
    EXPECT_EQ(node(1).Shape1.BackColor(), 0);
    EXPECT_EQ(node(1).BackColor(), 0x111111);
}

TEST_F(Layout, UnconfiguredColoursAreBlackSoTheFramedGroupTurnsBlack)
{
    // Without configured colours every colour is colour number 0. Framing node 1's named group
    // then paints the panels black, and the frames stay cyan.
    inst.writeFile("C:\\DOV\\Roboter\\Init\\QUVDIAG.INI", "[ROBONAME]\r\n1=R1\r\n");
    ASSERT_TRUE(fresh(3, true));
    for (int16_t i = 2; i <= 3; ++i) {
        EXPECT_EQ(node(i).iOKColor, 0);
        EXPECT_EQ(node(i).Shape1.BackColor(), 0) << i;
        EXPECT_EQ(node(i).BackColor(), elements::QuvDiagNode::cyan) << i;
    }
    // The legend shows element 1's colours.
    EXPECT_EQ(form().shpMarkedNode.BackColor(), node(1).iOKColor);
    EXPECT_EQ(form().shpNodeReady.BackColor(), node(1).iOKColor);
    EXPECT_EQ(form().shpNodeNotReady.BackColor(), node(1).iNRColor);
    EXPECT_EQ(form().shpNodeErrror.BackColor(), node(1).iErrColor());
}

TEST_F(Layout, LampsShowTheInputStatesOfTheStartImageFromTheFirstPicture)
{
    for (bool large : {true, false}) {
        display.reset();
        // The flag is set before the layout, because the lamps are checked right after it without
        // a further update.
        QuvGlobal().bGraphState = true;
        QuvCircuit& m = model(3);
        // Node 2 lost the emergency stop (bit 1 of A1) and the Q input (bit 5 of B1).
        m.cNodes.Item(2).lDiagData.InDataA1 = 0xFD;
        m.cNodes.Item(2).lDiagData.InDataB1 = 0xDF;
        ASSERT_TRUE(lay(large));
        for (int16_t i = 1; i <= 3; ++i) {
            const auto states = m.GetNodeStates(i);
            const auto& given = *node(i).NodeStates();
            ASSERT_EQ(given.Count(), states.Count()) << i;
            for (int32_t k = 1; k <= states.Count(); ++k) EXPECT_EQ(given(k), states(k)) << i << " state " << k;
            // What the indicator was handed when the element was painted.
            const Collection<bool>& shown = node(i).stateCollection();
            // A true entry means the input is lost, so EN and QE are true for node 2 alone, and ZS
            // stays false everywhere.
            ASSERT_EQ(shown.Count(), 8) << i;
            EXPECT_EQ(shown.Item("EN"), i == 2) << i;
            EXPECT_EQ(shown.Item("QE"), i == 2) << i;
            EXPECT_FALSE(shown.Item("ZS")) << i;
        }
    }
}

TEST_F(Layout, NodeTypeNamesByTheLowFourBitsOfTheModuleType)
{
    // The index is the type code; codes 0 to 4 and 11 to 13 have no name of their own and read
    // OPT. The second check below sets the upper four bits, which must not matter: 0xF8 is GPB
    // just like 8.
    const char* expected[16] = {"OPT", "OPT", "OPT", "OPT", "OPT", "IFB", "DOOR1", "DOOR2",
                                "GPB", "CHK", "PWR", "OPT", "OPT", "OPT", "XSB", "TPX"};
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(graph::nodeTypeName(static_cast<uint8_t>(code)), expected[code]) << code;
        EXPECT_EQ(graph::nodeTypeName(static_cast<uint8_t>(code | 0xF0)), expected[code]) << code;
    }
}

TEST_F(Layout, LabelsShowTheirTranslationOrTheValueWithoutItsPrefix)
{
    auto language = std::make_shared<test::TableLanguage>();
    language->keysOnly = true;
    language->texts = {{"QuvDiagTpx", "Teach pendant"}, {"Door", "Tür"}};
    setLanguageLibrary(language);
    struct Case {
        const char* value;
        const char* shown;
    };
    // A translation wins over cutting the prefix, as the first row shows. Without one, a leading
    // "QuvDiag" is cut in any letter case, which leaves an empty label when nothing follows it.
    // Further inside the text it stays.
    const Case cases[] = {{"QuvDiagTpx", "Teach pendant"}, {"Door", "Tür"}, {"QUVDIAGXY", "XY"},
                          {"quvdiagXY", "XY"},            {"QuvDiag", ""},  {"XY QuvDiag", "XY QuvDiag"},
                          {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(graph::translatedLabel(c.value), c.shown) << c.value;
}

TEST_F(Layout, VisibleStatesAreTheUpperCasedItemsOfTheList)
{
    struct Case {
        const char* svis;
        std::vector<std::string> keys;
    };
    // Empty items make no lamp.
    const Case cases[] = {{"zs,an,QE", {"ZS", "AN", "QE"}}, {"", {}}, {"ZS,,EN,", {"ZS", "EN"}}, {",NA", {"NA"}}};
    for (const auto& c : cases) {
        const auto states = graph::visibleStates(c.svis);
        std::vector<std::string> keys;
        for (const auto& e : *states) {
            keys.push_back(e.value);
            // Key and value are the same upper-case name, so a state can be looked up by the name
            // it shows.
            EXPECT_EQ(e.key, e.value);
        }
        EXPECT_EQ(keys, c.keys) << c.svis;
    }
    try {
        // Both items become ZS, and the second one fails as a duplicate key instead of being
        // dropped silently.
        graph::visibleStates("ZS,zs");
        ADD_FAILURE() << "a state named twice was accepted";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), errDuplicateKey);
    }
}

}  // namespace
}  // namespace quv
