#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/viewtype.h"
#include "shell_fixture.h"

namespace quv {
namespace {

constexpr DiagData kReady{0, 0xFF, 0xFF, 0xFF, 0xFF, 1};
constexpr form::Color kOk = 0x00FF00, kNotReady = 0x00FFFF, kError = 0x0000FF;

class DataChange : public test::ShellTest {
protected:
    // A running display over count ready nodes with node elements 1 to elements only.
    void running(int count, int16_t elements)
    {
        simulationFile(count);
        make().InitQuv(true);
        host.events.clear();
        // The start-up laid the circuit out; the test keeps elements 1 to elements only.
        auto& nodes = display->form().QuvDiagNode;
        for (int16_t i = nodes.UBound(); i > elements; --i) nodes.Unload(i);
        for (int16_t i = 1; i <= elements; ++i) {
            auto& n = nodes.Exists(i) ? nodes(i) : nodes.Load(i);
            n.setiNodeEntry("");
            n.iOKColor = kOk;
            n.iNRColor = kNotReady;
            n.setiErrColor(kError);
        }
        display->circuit()->iOpModeHDW = 15;
    }
    elements::QuvDiagNode& node(int16_t i) { return display->form().QuvDiagNode(i); }
    form::Color colour(int16_t i) { return node(i).Shape1.BackColor(); }
    // Writes the image and lets one tick read it as changed.
    void refreshWith(const std::vector<DiagData>& nodes)
    {
        simulationImage(nodes);
        ASSERT_TRUE(loop.tick(timer()));
        ASSERT_TRUE(display->bNewData());
    }
};

TEST_F(DataChange, TheCircuitViewRecoloursEveryNodeThatHasAnElement)
{
    logOn();
    running(2, 4);
    node(1).setbMarked(true);
    DiagData estop = kReady;  // E-stop: bit 1 of A1, B1 and B2 missing
    estop.InDataA1 = estop.InDataB1 = estop.InDataB2 = 0xFD;
    DiagData channel = kReady;  // bit 5 of B2 missing: a two-channel error
    channel.InDataB2 = 0xDF;
    // Five records, four elements: the fifth record has nothing to show on.
    refreshWith({kReady, kReady, estop, channel, estop});
    EXPECT_EQ(display->circuit()->cNodes.Count(), 5);
    const int16_t expected[] = {kNodeReady, kNodeReady, kNodeNotReady, kNodeError};
    const form::Color colours[] = {kOk, 0xFFFF00, kNotReady, kError};
    for (int16_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(node(i).iIsError, expected[i - 1]) << i;
        EXPECT_EQ(colour(i), colours[i - 1]) << i;
        EXPECT_EQ(node(i).NodeStates()->Count(), 12) << i;
    }
    EXPECT_EQ(node(3).NodeStates()->Item(7), true);
    for (const auto& m : logMessages()) EXPECT_EQ(m.find("DataChange"), std::string::npos) << m;
}

// Each refresh leaves every element with the states the model gives now: those that changed and
// those that did not, in both directions.
TEST_F(DataChange, EachRefreshLeavesEveryElementWithTheStatesOfItsRecord)
{
    running(3, 3);
    DiagData estop = kReady;
    estop.InDataA1 = estop.InDataB1 = estop.InDataB2 = 0xFD;
    DiagData modeA = kReady;
    modeA.InDataB1 = 0xF7;
    DiagData selector = kReady;  // node type 10: the selector node (both channels) once the code is 10
    selector.ModType = 10;
    const std::vector<std::vector<DiagData>> reads = {{kReady, kReady, estop}, {kReady, kReady, kReady},
                                                      {estop, modeA, kReady},  {estop, modeA, estop},
                                                      {estop, selector, estop}, {kReady, selector, estop}};
    for (std::size_t r = 0; r < reads.size(); ++r) {
        // The last read: the same record for node 2, but the hardware's code makes it the selector.
        if (r + 1 == reads.size()) display->circuit()->iOpModeHDW = 10;
        refreshWith(reads[r]);
        for (int16_t i = 1; i <= 3; ++i) {
            const Collection<bool> expected = display->circuit()->GetNodeStates(i);
            const auto held = node(i).NodeStates();
            ASSERT_EQ(held->Count(), expected.Count()) << "read " << r << ", node " << i;
            for (int32_t k = 1; k <= expected.Count(); ++k)
                EXPECT_EQ(held->Item(k), expected.Item(k)) << "read " << r << ", node " << i << ", state " << k;
        }
    }
}

// An element missing among the others fails each of its three steps, as looking it up fails; the
// elements around it are refreshed.
TEST_F(DataChange, AMissingElementFailsItsStepsAndTheOthersAreRefreshed)
{
    logOn();
    running(3, 3);
    display->form().QuvDiagNode.Unload(2);
    DiagData estop = kReady;
    estop.InDataA1 = estop.InDataB1 = estop.InDataB2 = 0xFD;
    refreshWith({estop, estop, estop});
    EXPECT_EQ(node(1).iIsError, kNodeNotReady);
    EXPECT_EQ(node(3).iIsError, kNodeNotReady);
    EXPECT_EQ(colour(3), kNotReady);
    EXPECT_EQ(logCount(" QuvDiagDisplay.DataChange :" + standardDescription(errElementMissing)), 3u);
}

TEST_F(DataChange, ViewsWithoutNodeDataAdoptTheRecordsButRefreshNoWidget)
{
    for (const int16_t view : {control::kViewConfig, control::kViewBusy}) {
        running(2, 2);
        display->setiViewType(view);
        const form::Color before = colour(2);
        DiagData modeA = kReady;
        modeA.InDataB1 = 0xF7;  // channel A alone selects the mode
        refreshWith({modeA, kReady});
        EXPECT_EQ(display->circuit()->cNodes(1).lDiagData.InDataB1, 0xF7) << view;
        EXPECT_EQ(display->circuit()->iOPMode, 2) << view;
        EXPECT_EQ(colour(2), before) << view;
        EXPECT_EQ(display->iViewType(), view);
        display.reset();
    }
}

TEST_F(DataChange, TheOperatingModeComesFromTheSelectorNode)
{
    struct Case {
        const char* what;
        int16_t opModeHDW;
        uint8_t a1, b1;  // of node 1
        uint8_t a2, b2;  // of node 2
        int16_t before;
        int16_t mode;
        std::size_t failures;
    };
    const Case cases[] = {
        {"node 1, channel A only", 15, 0xFF, 0xF7, 0xFF, 0xFF, 0, 2, 0},
        {"node 1, channel B only", 15, 0xF7, 0xFF, 0xFF, 0xFF, 0, 1, 0},
        {"node 1, both", 15, 0xFF, 0xFF, 0xFF, 0xF7, 2, 0, 0},
        {"node 1, neither", 15, 0xF7, 0xF7, 0xFF, 0xFF, 1, 0, 0},
        {"ambiguous keeps -1", 15, 0xFF, 0xFF, 0xFF, 0xFF, -1, -1, 0},
        {"node 2 for code 10", 10, 0xFF, 0xFF, 0xF7, 0xFF, 0, 1, 0},
        {"no selector node", 6, 0xFF, 0xF7, 0xFF, 0xFF, 2, 0, 2},
    };
    for (const auto& c : cases) {
        logOn();
        running(2, 0);
        display->circuit()->iOpModeHDW = c.opModeHDW;
        display->circuit()->iOPMode = c.before;
        DiagData n1 = kReady, n2 = kReady;
        n1.InDataA1 = c.a1, n1.InDataB1 = c.b1, n2.InDataA1 = c.a2, n2.InDataB1 = c.b2;
        n2.InDataA2 = 0xFE;  // so that the image differs from the first read
        refreshWith({n1, n2});
        EXPECT_EQ(display->circuit()->iOPMode, c.mode) << c.what;
        EXPECT_EQ(logCount(" QuvDiagDisplay.DataChange :" + standardDescription(errSubscript)), c.failures) << c.what;
        display.reset();
        inst.removeLogFile();
    }
}

TEST_F(DataChange, CloseViewPollsAndAdoptsEvenAnEmptyRead)
{
    healthyDriver(test::readyNodes(2));
    make().InitQuv(false);
    ASSERT_EQ(display->circuit()->cNodes.Count(), 2);
    display->setiViewType(control::kViewState);
    host.onCloseView = [&](int16_t&) { display->setiViewType(control::kViewCircuit); };
    // An image that cannot be unpacked (count 255), with error code 0 among its values.
    std::vector<int32_t> full(256);
    for (int i = 0; i < 256; ++i) full[static_cast<std::size_t>(i)] = i;
    full[4] = 0;
    driver.image = full;
    driver.setNodeCounts({255});
    display->CloseView();
    EXPECT_EQ(display->circuit()->cNodes.Count(), 0);
    EXPECT_TRUE(display->bNewData());
}

}  // namespace
}  // namespace quv
