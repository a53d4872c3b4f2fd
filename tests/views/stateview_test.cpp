/*
 * Exercises the view that ShowState opens for the marked node: a grid with one row per shown
 * state, lamps numbered by row, and three labels describing the current row. running() has to come
 * first, because it starts the simulated display and empties the hide lists; a test then sets
 * customer, hide list or raw inputs, calls ShowState and reads the result through the fixture. Row
 * and state numbers part once a state is left out, so names are expected by state, lamps and grey
 * cells by row. Later tests leave the view open and change its data or the mark beneath it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/viewtype.h"
#include "views_fixture.h"

namespace quv {
namespace {

using test::kReady;
using test::T;
using Strings = std::vector<std::string>;

// The value texts of a ready node of another type than the selector's, customer 0.
const Strings kReadyValues = {T("QuvDiagSafetySPVFalse"), T("QuvDiagDrivesTrue"),     T("QuvDiagQInputFalse"),
                              T("QuvDiagSafetySFalse"),   T("QuvNoOpMode"),           T("QuvDiagUSRProtTrue"),
                              T("QuvDiagEStopXTrue"),     T("QuvDiagEStopLTrue"),     T("QuvDiagRHContTrue"),
                              T("QuvDiagDrivesActivTrue"), T("QuvDiagDrivesOnTrue")};

// Turns state numbers into the name texts expected in column 0. The number indexes kStateNameKeys
// directly, with no offset, and T() wraps the key the way the fixture's language library returns
// it.
Strings names(std::initializer_list<int> states)
{
    Strings n;
    for (int s : states) n.push_back(T(std::string(kStateNameKeys[static_cast<std::size_t>(s)])));
    return n;
}

class StateView : public test::ViewsTest {};

TEST_F(StateView, OpensOnNodeOneWhenNoneIsMarked)
{
    running(2);
    // Takes away the mark left by the start-up, so that ShowState has to choose a node itself.
    model().iMarkedNode = 0;
    display->ShowState();
    auto& f = form();
    EXPECT_EQ(model().iMarkedNode, 1);
    EXPECT_EQ(display->iViewType(), control::kViewState);
    // running() empties the event list after the start-up, so this holds only what ShowState
    // raised: a single event.
    EXPECT_EQ(host.events, Strings{"StateView"});
    EXPECT_TRUE(timer().Enabled());
    EXPECT_EQ(f.focused(), &f.grdGlobal);
    // The title was made before the node was marked: the template element has no label.
    EXPECT_EQ(f.lblShow.Caption(), T("QuvDiagViewState") + ": ");
    EXPECT_EQ(f.txtDesc.Text(), T("QuvDiagView") + "\r\n" + T("QuvDiagViewState"));
    EXPECT_EQ(f.frmDescript.Caption(), T("QuvDiagDescription"));
    EXPECT_EQ(f.frmDescript.Top(), 4100);
    EXPECT_TRUE(f.frmStateDesc.Visible());
    EXPECT_FALSE(f.frmGraphDesc.Visible());
    EXPECT_EQ(grid().Cols(), 2);
    EXPECT_EQ(grid().TextMatrix(0, 0), T("QuvDiagState"));
    EXPECT_EQ(grid().TextMatrix(0, 1), T("QuvDiagValue"));
    // Customer 0 has no state 11, so row 11 holds state 12 and the grid has 11 rows below its
    // heading.
    EXPECT_EQ(column(0), names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(column(1), kReadyValues);
    // The heading takes 251 and a state row 241, so 11 rows give 251 + 2651 = 2902. A grid with
    // only its heading stays at 251.
    EXPECT_EQ(grid().Height(), 251 + 11 * 241);
    // Row 1 is described.
    EXPECT_EQ(labels(), (Strings{T("QuvDiagSafetySwPs"), T("QuvDiagSafetySPVFalse"), "Help 1"}));
    EXPECT_EQ(shell::internals(*display).stateView.cStateHelp.Count(), 11);
    // The cache is keyed by grid row starting at 1, while kReadyValues counts from 0, hence r - 1.
    for (int32_t r = 1; r <= 11; ++r) EXPECT_EQ(display->context().sGridCache.at(r), kReadyValues[r - 1]);

    // Marked, the title names the node.
    display->ShowState();
    EXPECT_EQ(f.lblShow.Caption(), T("QuvDiagViewState") + ": Node 1");
}

// A state leaves the grid when the customer does not have it or the node's hide list names it.
// bShowHideState brings back only the second kind, in grey: with customer 0 and "3,7" the grid
// keeps its 11 rows, still without state 11.
TEST_F(StateView, RowsFollowTheShownStates)
{
    struct Case {
        const char* what;
        int16_t customer;
        bool showAll;
        // The node's hide list, state numbers separated by commas. The trailing comma in "12,"
        // makes it three characters long, since a shorter list would not be read.
        std::string hide;
        Strings names;
        // Row numbers, not state numbers. They agree in these cases because no state is left out
        // ahead of a grey one.
        std::vector<int32_t> greyRows;
    };
    const Case cases[] = {
        {"customer 0: no state 11", 0, false, "", names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}), {}},
        {"customer 1: all twelve", 1, false, "", names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), {}},
        {"hidden states", 0, false, "3,7", names({1, 2, 4, 5, 6, 8, 9, 10, 12}), {}},
        {"state 12 hidden: no empty last row", 0, false, "12,", names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {}},
        {"shown anyway, hidden ones grey", 0, true, "3,7", names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}), {3, 7}},
        {"customer 1, shown anyway", 1, true, "11,12", names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), {11, 12}},
    };
    for (const auto& c : cases) {
        running(1);
        model().setCustomerForTools(c.customer);
        model().bShowHideState = c.showAll;
        // Has to follow running(), which resets the hide list to empty, and precede ShowState,
        // which builds the rows from it.
        form().QuvDiagNode(1).setiNodeEntry(c.hide);
        display->ShowState();
        EXPECT_EQ(column(0), c.names) << c.what;
        // Every shown row has its value, grey or not.
        for (const auto& v : column(1)) EXPECT_FALSE(v.empty()) << c.what;
        // The help collection grows with the rows: one entry per shown state, grey ones included,
        // and none for a state left out.
        EXPECT_EQ(shell::internals(*display).stateView.cStateHelp.Count(), static_cast<int32_t>(c.names.size())) << c.what;
        for (int32_t r = 1; r < grid().Rows(); ++r) {
            const bool grey = std::find(c.greyRows.begin(), c.greyRows.end(), r) != c.greyRows.end();
            // Column 0 is a fixed column: button face anyway.
            EXPECT_EQ(grid().cellBackColor(r, 1) == form::sysButtonFace, grey) << c.what << " row " << r;
            for (int32_t col = 0; col <= 1; ++col)
                EXPECT_EQ(grid().cellForeColor(r, col) == 0x00808080, grey) << c.what << " row " << r;
        }
        // Ends this case's display, so that its customer, hide list and grid do not carry over;
        // running() starts another for the next case.
        display.reset();
    }
}

TEST_F(StateView, ANodeWithoutRowsSaysThereIsNothingToAnalyse)
{
    running(1);
    // Names state 11 too, although customer 0 does not have it; a superfluous entry does no harm,
    // and only the heading row is left.
    form().QuvDiagNode(1).setiNodeEntry("1,2,3,4,5,6,7,8,9,10,11,12");
    display->ShowState();
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(grid().Height(), 251);
    EXPECT_EQ(labels(), (Strings{T("QuvDiagNoState2analyze"), "", ""}));
    EXPECT_FALSE(form().lblState.Visible());
    EXPECT_EQ(display->iViewType(), control::kViewState);
}

// Feeds raw input bytes and checks which lamps light. The DiagData fields are node number, A1, A2,
// B1, B2 and type code. The cases come in pairs that differ in one input: 0x08 against 0x18 in A1
// adds bit 4 and lights rows 1 and 3 again, while type code 10 against 1 turns rows 1 and 5 dark.
TEST_F(StateView, ValuesAndLamps)
{
    struct Case {
        const char* what;
        DiagData node;
        int16_t opModeHDW;
        int16_t customer;
        std::string hide;
        Strings values;             // empty: not checked
        // Indexed by row, so a hidden state shifts the lamps after it. With state 3 hidden, rows
        // 1, 2, 3, 5, 6, 7 and 10 hold states 1, 2, 4, 6, 7, 8 and 12; with nothing hidden, the
        // same states sit in rows 1, 2, 4, 6, 7, 8 and 11.
        std::vector<bool> lit;      // lamps 1 to 12
    };
    const std::vector<bool> none(12, false);
    const auto litAt = [](std::initializer_list<int> rows) {
        std::vector<bool> l(12, false);
        for (int r : rows) l[static_cast<std::size_t>(r - 1)] = true;
        return l;
    };
    const Case cases[] = {
        {"ready node", kReady, 0, 0, "", kReadyValues, none},
        {"state 5 true: the selector is ambiguous", DiagData{0, 0xFF, 0xFF, 0xFF, 0xFF, 15}, 15, 0, "", {}, litAt({5})},
        {"state 5, channel A only: rows 1 and the one before go dark", DiagData{0, 0x08, 0, 0x00, 0, 1}, 0, 0, " 3,",
         {T("QuvDiagSafetySPVTrue"), T("QuvDiagDrivesFalse"), T("QuvDiagSafetySTrue"), T("QuvDiagOPModeFalse"),
          T("QuvDiagUSRProtFalse"), T("QuvDiagEStopXFalse"), T("QuvDiagEStopLFalse"), T("QuvDiagRHContFalse"),
          T("QuvDiagDrivesActivFalse"), T("QuvDiagDrivesOnFalse")},
         litAt({2, 5, 6, 7, 10})},
        {"state 5, channel A only with bit 4: no darkening", DiagData{0, 0x18, 0, 0x00, 0, 1}, 0, 0, " 3,", {},
         litAt({1, 2, 3, 5, 6, 7, 10})},
        {"state 5, channel B only", DiagData{0, 0x00, 0, 0x08, 0, 1}, 0, 0, "", {}, litAt({1, 2, 3, 4, 6, 7, 8, 11})},
        {"state 5, neither channel", DiagData{0, 0x00, 0, 0x00, 0, 1}, 0, 0, "", {}, litAt({1, 2, 3, 4, 6, 7, 8, 11})},
        // Row 10 holds state 11 here (9 hidden), lit because state 6 is true; A2 bit 0 darkens it.
        {"lamp of row 10 with A2 bit 0 clear", DiagData{0, 0xFF, 0x00, 0xFF, 0x7B, 1}, 0, 1, " 9,", {}, litAt({6, 10, 11})},
        {"lamp of row 10 with A2 bit 0 set", DiagData{0, 0xFF, 0x01, 0xFF, 0x7B, 1}, 0, 1, " 9,", {}, litAt({6})},
        // Type code 10: rows 1, 4 and 5 (states 1, 5, 6 with state 3 hidden) go dark. A hide list
        // of one or two characters is not read, hence " 3,".
        {"node type 10", DiagData{0, 0, 0, 0, 0, 10}, 0, 0, " 3,", {}, litAt({2, 3, 6, 7, 10})},
        {"node type 1, the same inputs", DiagData{0, 0, 0, 0, 0, 1}, 0, 0, " 3,", {}, litAt({1, 2, 3, 5, 6, 7, 10})},
    };
    for (const auto& c : cases) {
        running(1);
        model().iOpModeHDW = c.opModeHDW;
        model().setCustomerForTools(c.customer);
        form().QuvDiagNode(1).setiNodeEntry(c.hide);
        // Writes the record straight into the model, so the inputs count at once, without a poll.
        // setNode replaces the node number in the record with nr - 1.
        setNode(1, c.node);
        display->ShowState();
        if (!c.values.empty()) {
            EXPECT_EQ(column(1), c.values) << c.what;
        }
        EXPECT_EQ(lamps(), c.lit) << c.what;
        display.reset();
    }
}

// The first two cases have the same inputs and differ only in type code: 15 equals iOpModeHDW and
// gives the error text, whatever the channels say. Otherwise bit 3 (0x08) of A1 and B1 decides:
// set in both means no mode, in A1 alone the False text, in B1 alone the True text.
TEST_F(StateView, TheOperatingModeRowReadsTheAnalysis)
{
    struct Case {
        const char* what;
        DiagData node;
        int16_t opModeHDW;
        std::string text;
    };
    const Case cases[] = {
        {"state 5 true", DiagData{0, 0x08, 0xFF, 0x08, 0xFF, 15}, 15, T("QuvOpModeError")},
        {"both channels", DiagData{0, 0x08, 0xFF, 0x08, 0xFF, 1}, 15, T("QuvNoOpMode")},
        {"channel A", DiagData{0, 0x08, 0xFF, 0x00, 0xFF, 1}, 15, T("QuvDiagOPModeFalse")},
        {"channel B", DiagData{0, 0x00, 0xFF, 0x08, 0xFF, 1}, 15, T("QuvDiagOPModeTrue")},
    };
    for (const auto& c : cases) {
        running(1);
        model().iOpModeHDW = c.opModeHDW;
        setNode(1, c.node);
        display->ShowState();
        // No state is hidden here, so row 5 is state 5.
        EXPECT_EQ(grid().TextMatrix(5, 1), c.text) << c.what;
        display.reset();
    }
}

TEST_F(StateView, MovingTheCurrentRowDescribesIt)
{
    // A help text the language does not know comes back as its key.
    lang->texts["QuvDiagHelp2"] = "QuvDiagHelp2";
    running(1);
    display->ShowState();
    grid().setRow(5);
    // The label does not simply copy the cell: row 5 reads T("QuvNoOpMode") in the grid, but its
    // description uses the separate Txt key.
    EXPECT_EQ(labels(), (Strings{T("QuvDiagOPMode"), T("QuvNoOpModeTxt"), "Help 5"}));
    EXPECT_EQ(display->iViewType(), control::kViewState);
    grid().setRow(2);
    EXPECT_EQ(labels(), (Strings{T("QuvDiagDrives"), T("QuvDiagDrivesTrue"), ""}));
    // A value that reads the missing-connection text takes its own help.
    grid().setTextMatrix(3, 1, T("QuvDiagNoE2AtTPX"));
    // Row 2 was current, so this is a real move and the description is made afresh. It takes the
    // value from the cell as it now stands, which is why the text written by hand decides the
    // help, although the row still holds state 3.
    grid().setRow(3);
    EXPECT_EQ(labels(), (Strings{T("QuvDiagQInput"), T("QuvDiagNoE2AtTPX"), "Help 11a"}));

    // While a view is being built, moving the cell leaves the description alone.
    display->setiViewType(control::kViewBusy);
    grid().setRow(7);
    EXPECT_EQ(labels()[0], T("QuvDiagQInput"));
}

// The failure reaches the caller, yet the view type has to be kViewState afterwards. Were it left
// at kViewBusy, later moves such as the one to row 4 would go undescribed.
TEST_F(StateView, TheHeadingRowHasNoDescriptionButTheViewKeepsListening)
{
    running(1);
    display->ShowState();
    EXPECT_THROW(grid().setRow(0), Failure);
    EXPECT_EQ(display->iViewType(), control::kViewState);
    grid().setRow(4);
    EXPECT_EQ(labels()[0], T("QuvDiagSafetySW"));
}

TEST_F(StateView, AFailingHostHandlerLeavesPollingOn)
{
    running(1);
    struct FailingHost : control::DisplayListener {
        void StateView() override { throw Failure(errInvalidCall, "host broke"); }
    } failing;
    display->setListener(&failing);
    EXPECT_THROW(display->ShowState(), Failure);
    EXPECT_TRUE(timer().Enabled());
    // Puts the fixture's listener back before failing goes out of scope; the display outlives this
    // test body and would otherwise keep a pointer to a destroyed object.
    display->setListener(&host);
}

TEST_F(StateView, SetStateLogsAFailingStatementAndGoesOn)
{
    logOn();
    running(1);
    display->ShowState();
    // Node 2 has neither element nor record.
    shell::internals(*display).stateView.SetState(2);
    // Two different failures in the log show that SetState carried on after the first. Neither
    // leaves the call, or the test would end here.
    EXPECT_GE(logCount("QuvDiagDisplay.SetState: " + standardDescription(errElementMissing)), 1u);
    EXPECT_GE(logCount("QuvDiagDisplay.SetState: " + standardDescription(errSubscript)), 1u);
}

TEST_F(StateView, TheOpenViewFollowsTheSimulationFileAndKeepsTheOperatorsRow)
{
    running(2);
    display->ShowState();
    grid().setRow(3);
    ASSERT_EQ(labels()[0], T("QuvDiagQInput"));
    // Node 1 loses its E-stop input (bit 1 of A1, B1 and B2).
    DiagData estop = kReady;
    // 0xFD is 1111 1101, all inputs set except bit 1. A2 keeps its 0xFF.
    estop.InDataA1 = estop.InDataB1 = estop.InDataB2 = 0xFD;
    simulationImage({estop, kReady});
    // One timer tick polls the simulation file and refreshes the open view; nothing calls
    // ShowState again.
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(grid().TextMatrix(7, 1), T("QuvDiagEStopXFalse"));
    EXPECT_TRUE(lamps()[6]);
    // The refresh keeps the operator's row as long as the same node is shown, and describes it
    // again from the new values.
    EXPECT_EQ(grid().Row(), 3);
    EXPECT_EQ(labels(), (Strings{T("QuvDiagQInput"), T("QuvDiagQInputFalse"), "Help 3"}));
    EXPECT_EQ(display->iViewType(), control::kViewState);
    EXPECT_EQ(display->context().sGridCache.at(7), T("QuvDiagEStopXFalse"));
}

TEST_F(StateView, AnotherMarkedNodeGetsItsOwnRows)
{
    running(2);
    form().QuvDiagNode(2).setiNodeEntry("1,2,3");
    display->ShowState();
    // Setting the mark directly redraws nothing; the tick below finds that another node is marked
    // and rebuilds the rows.
    model().iMarkedNode = 2;
    simulationImage({kReady, DiagData{1, 0xFF, 0xFF, 0xFF, 0xFD, 1}});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(column(0), names({4, 5, 6, 7, 8, 9, 10, 12}));
    // With states 1 to 3 hidden, row 4 holds state 7, the E-stop. Clearing bit 1 in B2 alone is
    // enough to make it read False.
    EXPECT_EQ(grid().TextMatrix(4, 1), T("QuvDiagEStopXFalse"));
    EXPECT_EQ(form().lblShow.Caption(), T("QuvDiagViewState") + ": Node 2");
    // A change of node puts the current row back to 1, unlike a refresh of the same node.
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(labels()[0], T("QuvDiagSafetySW"));
}

// A halt marks node 1; the open view shows it at once, without waiting for new data (a halted
// display gets none).
TEST_F(StateView, AMarkMovedByAHaltIsShownAtOnce)
{
    running(2);
    // Gives node 1 other rows than node 2, so that the check of column 0 passes only if the grid
    // was rebuilt along with the title.
    form().QuvDiagNode(1).setiNodeEntry("1,2,3");
    display->SetNext();
    display->ShowState();
    ASSERT_EQ(form().lblShow.Caption(), T("QuvDiagViewState") + ": Node 2");
    int16_t ErrNo = QuvCircuit::kErrNodeTimeout, Index = -1;
    // Calls the display's handler for circuit errors directly, in place of a real timeout. No tick
    // follows, so whatever changes from here on is this call's doing.
    display->c_QuvCircuit_QuvClassError(ErrNo, Index);
    EXPECT_FALSE(display->bIsRun());
    EXPECT_EQ(form().lblShow.Caption(), T("QuvDiagViewState") + ": Node 1");
    EXPECT_EQ(column(0), names({4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(labels()[0], T("QuvDiagSafetySW"));
    EXPECT_EQ(display->iViewType(), control::kViewState);
}

// A marked node the view cannot show (no element) fails that showing; the view keeps
// describing the rows the operator moves to.
TEST_F(StateView, AMarkItCannotShowLeavesTheViewListening)
{
    running(2);
    display->ShowState();
    // Only nodes 1 and 2 exist. The mark still moves to 7, while the grid keeps the rows of node
    // 1, which the move to row 3 then describes.
    shell::internals(*display).viewport.MarkNode(7);
    EXPECT_EQ(model().iMarkedNode, 7);
    EXPECT_EQ(display->iViewType(), control::kViewState);
    grid().setRow(3);
    EXPECT_EQ(labels()[0], T("QuvDiagQInput"));
}

TEST_F(StateView, AMarkedNodeWithoutStatesIsNotDescribedByTheRowsBefore)
{
    running(2);
    form().QuvDiagNode(2).setiNodeEntry("1,2,3,4,5,6,7,8,9,10,11,12");
    display->ShowState();
    grid().setRow(3);
    ASSERT_EQ(labels()[0], T("QuvDiagQInput"));

    // Node 2 shows no state: its grid has only the heading, and nothing is there to describe.
    model().iMarkedNode = 2;
    simulationImage({kReady, DiagData{1, 0xFF, 0xFF, 0xFF, 0xFD, 1}});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(labels(), (Strings{T("QuvDiagNoState2analyze"), "", ""}));
    EXPECT_FALSE(form().lblState.Visible());
    EXPECT_EQ(display->iViewType(), control::kViewState);

    // Back on node 1: its rows again, row 1 described with its value line.
    model().iMarkedNode = 1;
    simulationImage({kReady, kReady});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(column(0), names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    // The row chosen before, 3, is not remembered across the change of node.
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(labels(), (Strings{T("QuvDiagSafetySwPs"), T("QuvDiagSafetySPVFalse"), "Help 1"}));
    EXPECT_TRUE(form().lblState.Visible());
}

}  // namespace
}  // namespace quv

namespace quv {
namespace {

class StateViewRowOne : public test::ViewsTest {};

TEST_F(StateViewRowOne, TheFirstRowIsDescribedWithItsOwnHelp)
{
    // State 1 hidden: row 1 holds state 2, and its help is the one shown.
    running(1);
    // The space and comma bring the list to three characters, the least that is read.
    form().QuvDiagNode(1).setiNodeEntry(" 1,");
    display->ShowState();
    EXPECT_EQ(labels(), (std::vector<std::string>{test::T("QuvDiagDrives"), test::T("QuvDiagDrivesTrue"), "Help 2"}));
    // Without a text for it, the comment stays empty.
    lang->texts["QuvDiagHelp2"] = "QuvDiagHelp2";
    // The display looks texts up in the shared table when it shows them, so the changed entry
    // takes effect on this showing without a new start.
    display->ShowState();
    EXPECT_EQ(labels()[2], "");
}

}  // namespace
}  // namespace quv
