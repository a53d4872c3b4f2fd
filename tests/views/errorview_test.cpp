/*
 * Checks the error view from the protocol record and node data through to what the operator sees.
 * The tests set pending errors in the global record or a simulation image, open the view with
 * ShowErr or refresh it with a timer tick, then read the grid, the labels, the log and the host's
 * events. Row texts and the number of rows come from separate calculations, which can disagree.
 * The current grid row decides what the labels describe, so the refresh tests follow that row
 * closely.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/viewtype.h"
#include "diagnosis/quvglobal.h"
#include "views/errorrows.h"
#include "views_fixture.h"

namespace quv {
namespace {

using test::kReady;
using test::T;
using Strings = std::vector<std::string>;

// An expected row is the class text, a blank and the number of the bit or test, so com(7) ends in
// " 7".
std::string row(const std::string& classKey, int n) { return T(classKey) + " " + std::to_string(n); }
std::string com(int n) { return row("QuvDiagErrCom", n); }
std::string glob(int n) { return row("QuvDiagErrGlob", n); }
std::string out(int n) { return row("QuvDiagErrOut", n); }
std::string quer(int n) { return row("QuvDiagErrQuer", n); }
std::string ch2(int n) { return row("QuvDiagErr2CH", n); }

Strings texts(const Collection<std::string>& c)
{
    Strings s;
    for (const auto& e : c) s.push_back(e.value);
    return s;
}

class ErrorView : public test::ViewsTest {
protected:
    // Assigns the whole record, so no bit of an earlier case survives.
    void protocol(ErrProtRecord p) { QuvGlobal().ErrProt = p; }
};

TEST_F(ErrorView, RowTextsFromTheProtocolAndTheTwoChannelTests)
{
    struct Case {
        const char* what;
        ErrProtRecord prot;
        DiagData node;
        Strings rows;
    };
    // The second to fifth protocol numbers are the communication, global, output and cross-circuit
    // bits; the four middle node bytes are A1, A2, B1 and B2. A protocol row comes from a set bit:
    // 0x81 has bits 0 and 7 and gives com(0) and com(7). The two-channel rows here come from
    // missing bits: 0xFD in B2 lacks bit 1 and gives ch2(1). In 0xF2, bits 1 and 4 to 7 are set,
    // and only bit 1 brings glob(3) along.
    const Case cases[] = {
        {"nothing pending", {}, kReady, {}},
        {"communication bits", {0, 0x81, 0, 0, 0, 0, 0}, kReady, {com(0), com(7)}},
        {"global bits 0 and 2 add global 3 each", {0, 0, 0x05, 0, 0, 0, 0}, kReady, {glob(0), glob(3), glob(2), glob(3)}},
        {"global bit 3 alone: no row", {0, 0, 0x08, 0, 0, 0, 0}, kReady, {}},
        {"global bits 1, 4 to 7", {0, 0, 0xF2, 0, 0, 0, 0}, kReady, {glob(1), glob(3), glob(4), glob(5), glob(6), glob(7)}},
        {"output bits 0 to 2 are not listed", {0, 0, 0, 0x07, 0, 0, 0}, kReady, {}},
        {"output bits 3 to 7", {0, 0, 0, 0xF8, 0, 0, 0}, kReady, {out(3), out(4), out(5), out(6), out(7)}},
        {"cross-circuit bits", {0, 0, 0, 0, 0x42, 0, 0}, kReady, {quer(1), quer(6)}},
        {"classes in order", {0, 0x01, 0x10, 0x08, 0x01, 0, 0}, DiagData{0, 0xFF, 0xFF, 0xFF, 0xFE, 1},
         {com(0), glob(4), out(3), quer(0), ch2(0)}},
        {"two-channel 1", {}, DiagData{0, 0xFF, 0xFF, 0xFF, 0xFD, 1}, {ch2(1)}},
        {"two-channel 2", {}, DiagData{0, 0xFF, 0xFF, 0xFF, 0xFB, 1}, {ch2(2)}},
        {"two-channel 3: bit 3 of B2 against bit 7", {}, DiagData{0, 0xFF, 0xFF, 0xFF, 0xF7, 1}, {ch2(3)}},
        {"two-channel 3 when A2 and B2 lack bit 7", {}, DiagData{0, 0xFF, 0x7F, 0xFF, 0x7F, 1}, {ch2(3)}},
        {"two-channel 4: the channel mismatch", {}, DiagData{0, 0xFF, 0xFF, 0xFF, 0xEF, 1}, {ch2(4)}},
        {"two-channel 5: B2 bit 5 missing", {}, DiagData{0, 0xFF, 0xFF, 0xFF, 0xDF, 1}, {ch2(5)}},
        {"two-channel 5: A1 and B1 lack bit 5", {}, DiagData{0, 0xDF, 0xFF, 0xDF, 0xFF, 1}, {ch2(5)}},
        {"every test fails", {}, DiagData{0, 0xFF, 0xFF, 0xFF, 0x00, 1}, {ch2(0), ch2(1), ch2(2), ch2(3), ch2(4), ch2(5)}},
    };
    running(1);
    model().iMarkedNode = 1;
    // The texts are asked for directly and not read from the grid, so the separate error count
    // plays no part here.
    for (const auto& c : cases) {
        protocol(c.prot);
        setNode(1, c.node);
        EXPECT_EQ(texts(views::ErrorRowTexts(model(), "", {})), c.rows) << c.what;
    }
    // No two-channel rows without a started driver or without a marked node.
    setNode(1, DiagData{0, 0xFF, 0xFF, 0xFF, 0x00, 1});
    // With the protocol cleared, the two-channel tests are the one source of rows left. The node
    // fails all six, so an empty result has to come from the condition changed below.
    protocol({});
    model().iInitOk = 102;
    EXPECT_TRUE(views::ErrorRowTexts(model(), "", {}).empty());
    // The start code goes back to 0 first, so that the missing mark alone is what suppresses the
    // rows.
    model().iInitOk = 0;
    model().iMarkedNode = 0;
    EXPECT_TRUE(views::ErrorRowTexts(model(), "", {}).empty());
}

TEST_F(ErrorView, WithoutErrorsTheNoErrorRowIsDescribedWithBlankLines)
{
    logOn();
    running(1);
    model().iMarkedNode = 1;
    // Raised on purpose: the check below that ShowErr clears the flag would show nothing if it
    // began false.
    display->setbErrProt(true);
    display->ShowErr();
    auto& f = form();
    // The heading and the no-error row make two rows, and 490 is twice the row height of 245.
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().Height(), 490);
    EXPECT_EQ(grid().Cols(), 1);
    EXPECT_EQ(grid().FixedCols(), 0);
    EXPECT_EQ(grid().TextMatrix(0, 0), T("QuvDiagError"));
    EXPECT_EQ(column(0), Strings{T("QuvDiagErrNoError")});
    EXPECT_FALSE(display->bErrProt());
    EXPECT_EQ(f.txtDesc.Text(), T("QuvDiagView") + "\r\n" + T("QuvDiagViewError"));
    // A blank in each label means the description had three lines. A description without lines
    // would leave the old captions standing.
    EXPECT_EQ(labels(), (Strings{" ", " ", " "}));
    EXPECT_EQ(logCount(" QuvCircuit.GetErrDescr und Tschuess"), 1u);
    for (const auto& m : logMessages()) EXPECT_EQ(m.find("mir geht es nicht gut"), std::string::npos) << m;
    EXPECT_EQ(display->iViewType(), control::kViewError);
    EXPECT_EQ(host.events, Strings{"ErrView"});
    EXPECT_TRUE(timer().Enabled());
    EXPECT_FALSE(f.Picture3.Visible());
    EXPECT_EQ(f.lblShow.Caption(), T("QuvDiagViewError") + ": Node 1");
    EXPECT_EQ(grid().BackColorSel(), 0x00800000);
    EXPECT_EQ(lamps(), std::vector<bool>(12, false));
    // These lines mark the stages of ShowErr; a count of one shows that each stage ran and none
    // ran twice.
    for (const char* line : {" QuvDisplayOCX.ShowErr start", " QuvDisplayOCX.ShowErr GetError", " QuvDisplayOCX.ShowErr SetErrData",
                             " QuvDisplayOCX.ShowErr SetErrDescr", " QuvDisplayOCX.SetErrDesc OK", " QuvDisplayOCX.ShowErr RaiseEvent"})
        EXPECT_EQ(logCount(line), 1u) << line;
}

TEST_F(ErrorView, GridRowsForThePendingErrors)
{
    struct Case {
        const char* what;
        ErrProtRecord prot;
        DiagData node;
        Strings rows;
    };
    // The error count sets the number of rows, and the texts are filled into them. A count without
    // a text leaves an empty row, while a text beyond the count is not shown. In the last case
    // 0x01 counts as one error, but A1 and B1 without bit 5 add the text ch2(5), which finds no
    // row.
    const Case cases[] = {
        {"two communication errors", {0, 0x03, 0, 0, 0, 0, 0}, kReady, {com(0), com(1)}},
        // Global bit 3 counts as an error but has no text: its row stays empty.
        {"more errors than texts", {0, 0, 0x08, 0, 0, 0, 0}, kReady, {""}},
        // The two-channel test 5 fails where the error count sees nothing: one text too many.
        {"more texts than errors", {0, 0x01, 0, 0, 0, 0, 0}, DiagData{0, 0xDF, 0xFF, 0xDF, 0xFF, 1}, {com(0)}},
    };
    for (const auto& c : cases) {
        running(1);
        model().iMarkedNode = 1;
        setNode(1, c.node);
        protocol(c.prot);
        display->setbErrProt(true);
        display->ShowErr();
        EXPECT_EQ(column(0), c.rows) << c.what;
        EXPECT_EQ(grid().Row(), 1) << c.what;
        EXPECT_EQ(form().txtDesc.Text(), T("QuvDiagView") + "\r\n" + T("QuvDiagErrProt")) << c.what;
        // Dropped so that the next case opens its view without grid rows left from this one.
        display.reset();
    }
}

TEST_F(ErrorView, RowOneIsDescribed)
{
    running(1);
    model().iMarkedNode = 1;
    // 0x10 is communication bit 4, the only error, so it fills row 1. The leading 5 comes back as
    // the parameter in the first label.
    protocol({5, 0x10, 0, 0, 0, 0, 0});
    display->ShowErr();
    EXPECT_EQ(labels(), (Strings{T("QuvDiagErrComNo|5"), T("QuvDiagErrBA"), " "}));
}

TEST_F(ErrorView, MoreThanTenRowsScrollAndMoreThanThirtyTwoTextsAreDropped)
{
    logOn();
    running(1);
    model().iMarkedNode = 1;
    display->ShowErr();
    // Scroll bars start switched off, so the 2 below can come only from the second call. With the
    // heading, nine errors make ten rows and ten errors make eleven, the first count above ten.
    grid().setScrollBars(0);
    shell::internals(*display).errorView.SetErrData(9);
    EXPECT_EQ(grid().ScrollBars(), 0);
    shell::internals(*display).errorView.SetErrData(10);
    EXPECT_EQ(grid().ScrollBars(), 2);

    // 31 protocol rows and 6 two-channel rows; 37 pending errors.
    protocol({0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
    // The 31 protocol rows are 8 communication, 10 global, 5 output and 8 cross-circuit rows.
    // Global has ten because bits 0 to 2 each add glob(3) while bit 3 adds no row of its own. B2
    // of zero adds ch2(0) to ch2(5).
    setNode(1, DiagData{0, 0xFF, 0xFF, 0xFF, 0x00, 1});
    inst.createLogFile();
    ASSERT_EQ(shell::internals(*display).errorView.pendingErrors(), 37);
    shell::internals(*display).errorView.SetErrData(37);
    const Strings shown = column(0);
    ASSERT_EQ(shown.size(), 37u);
    // The cache holds 32 texts, indexes 0 to 31. After the 31 protocol texts only ch2(0) still
    // fits; ch2(1) to ch2(5) are dropped and their rows stay empty.
    EXPECT_EQ(shown[30], quer(7));
    EXPECT_EQ(shown[31], ch2(0));
    for (std::size_t i = 32; i < 37; ++i) EXPECT_EQ(shown[i], "") << i;
    // Five texts dropped, five rows beyond the cache left alone.
    EXPECT_EQ(logCount(" QuvDisplayOCX.SetErrData :" + standardDescription(errSubscript)), 10u);
}

TEST_F(ErrorView, TheOpenViewFollowsTheSimulationFileAndUnchangedRowsKeepTheirColours)
{
    running(1);
    model().iMarkedNode = 1;
    simulationImage({kReady}, {0, 0x01, 0, 0, 0, 0});
    // The simulated data arrives with a timer tick, so the tick has to come before ShowErr for the
    // view to open with com(0).
    ASSERT_TRUE(loop.tick(timer()));
    display->ShowErr();
    ASSERT_EQ(column(0), Strings{com(0)});
    EXPECT_EQ(grid().cellBackColor(1, 0), 0x00FFFFFF);
    // This colour serves as a marker: newly filled rows are white, so finding it after the refresh
    // shows that row 1 was left alone.
    grid().setCellBackColorAt(1, 0, 0x000000FF);

    simulationImage({kReady}, {0, 0x03, 0, 0, 0, 0});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(column(0), (Strings{com(0), com(1)}));
    EXPECT_EQ(grid().cellBackColor(1, 0), 0x000000FF);
    EXPECT_EQ(grid().cellBackColor(2, 0), 0x00FFFFFF);
    EXPECT_EQ(grid().cellForeColor(2, 0), 0);
    // The heading and two errors at 245 each.
    EXPECT_EQ(grid().Height(), 3 * 245);
    EXPECT_EQ(display->iViewType(), control::kViewError);

    // The operator reads row 2; the next refresh has four errors: row 2 stays current.
    grid().setRow(2);
    EXPECT_EQ(labels()[1], T("QuvDiagErrCRCErr"));
    // 0x0F sets communication bits 0 to 3, which makes five rows with the heading. Bit 1 is still
    // in row 2, so its label text must not change.
    simulationImage({kReady}, {0, 0x0F, 0, 0, 0, 0});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(grid().Rows(), 5);
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(labels()[1], T("QuvDiagErrCRCErr"));

    // Current row 4, then one error: the current row follows the count.
    grid().setRow(4);
    // Only bit 2 is left, so row 4 no longer exists. The current row drops to 1, and the label
    // changes to the text for bit 2.
    simulationImage({kReady}, {0, 0x04, 0, 0, 0, 0});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(labels()[1], T("QuvDiagErrBitErr"));

    // The errors are gone: the current row is the heading, the labels describe the no-error row.
    logOn();
    // Raised by hand so that the check below shows a refresh without errors clearing it, just as
    // opening the view does.
    display->setbErrProt(true);
    simulationImage({kReady}, {0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().Height(), 490);
    EXPECT_EQ(column(0), Strings{T("QuvDiagErrNoError")});
    EXPECT_EQ(grid().Row(), 0);
    EXPECT_FALSE(display->bErrProt());
    EXPECT_EQ(labels(), (Strings{" ", " ", " "}));
    for (const auto& m : logMessages()) EXPECT_EQ(m.find("mir geht es nicht gut"), std::string::npos) << m;
}

TEST_F(ErrorView, ErrorsArrivingAfterTheNoErrorRowMakeRowOneCurrent)
{
    struct Case {
        const char* what;
        std::vector<int> prot;  // the simulation file's protocol line
        Strings rows;
        Strings labels;  // the description of row 1
    };
    // 0x12 holds bits 1 and 4, listed from low to high, so row 1 is com(1) and the labels describe
    // that bit, not bit 4. The 0 in the first label is the first number of the protocol line.
    const Case cases[] = {
        {"one error", {0, 0x10, 0, 0, 0, 0}, {com(4)}, {T("QuvDiagErrComNo|0"), T("QuvDiagErrBA"), " "}},
        {"two errors", {0, 0x12, 0, 0, 0, 0}, {com(1), com(4)}, {T("QuvDiagErrComNo|0"), T("QuvDiagErrCRCErr"), " "}},
    };
    for (const auto& c : cases) {
        running(1);
        model().iMarkedNode = 1;
        display->ShowErr();
        // A change without errors leaves the heading current, the no-error row described.
        simulationImage({DiagData{0, 0xFF, 0xFF, 0xFF, 0xFF, 2}});
        ASSERT_TRUE(loop.tick(timer())) << c.what;
        ASSERT_EQ(grid().Row(), 0) << c.what;
        ASSERT_EQ(labels(), (Strings{" ", " ", " "})) << c.what;

        // Row 0 still exists after this refresh, so merely keeping the current row would leave the
        // heading current and the labels blank. It has to be moved to 1.
        simulationImage({kReady}, c.prot);
        ASSERT_TRUE(loop.tick(timer())) << c.what;
        EXPECT_EQ(column(0), c.rows) << c.what;
        EXPECT_EQ(grid().Row(), 1) << c.what;
        EXPECT_EQ(labels(), c.labels) << c.what;
        EXPECT_EQ(display->iViewType(), control::kViewError) << c.what;
        display.reset();
    }
}

}  // namespace
}  // namespace quv

namespace quv {
namespace {

// Adds nothing to the fixture; its test depends on logging staying off, which is what leaves the
// description empty.
class ErrorViewShortDescription : public test::ViewsTest {};

TEST_F(ErrorViewShortDescription, LabelsKeepTheirTextWhenTheDescriptionHasNoLines)
{
    // Global error 6 has no description; with logging off the description is empty.
    running(1);
    model().iMarkedNode = 1;
    QuvGlobal().ErrProt = {0, 0, 0x40, 0, 0, 0, 0};
    // A known caption tells a label that was left alone from one that was blanked.
    form().lblCaption.setCaption("before");
    form().lblState.setCaption("before");
    form().lblComment.setCaption("before");
    display->ShowErr();
    EXPECT_EQ(column(0), std::vector<std::string>{test::T("QuvDiagErrGlob") + " 6"});
    EXPECT_EQ(labels(), (std::vector<std::string>{"before", "before", "before"}));
    EXPECT_EQ(display->iViewType(), control::kViewError);
    EXPECT_TRUE(timer().Enabled());
}

}  // namespace
}  // namespace quv

namespace quv {
namespace {

class ErrorViewFailures : public test::ViewsTest {};

TEST_F(ErrorViewFailures, AreLoggedAndTheViewIsBuiltAllTheSame)
{
    logOn();
    running(1);
    // No element for the marked node, and a host whose handler fails.
    model().iMarkedNode = 3;
    // ErrView is the event ShowErr raises to the host, so this failure starts in the host's
    // handler and not in the view.
    struct FailingHost : control::DisplayListener {
        void ErrView() override { throw Failure(errInvalidCall, "host broke"); }
    } failing;
    display->setListener(&failing);
    // One call meets both failures, and each is logged under its own text. The missing element
    // therefore must not end ShowErr before the host is told.
    EXPECT_NO_THROW(display->ShowErr());
    EXPECT_EQ(logCount(" QuvDisplayOCX.ShowErr :" + standardDescription(errElementMissing)), 1u);
    EXPECT_EQ(logCount(" QuvDisplayOCX.ShowErr :host broke"), 1u);
    EXPECT_EQ(display->iViewType(), control::kViewError);
    EXPECT_TRUE(timer().Enabled());
    EXPECT_EQ(column(0), std::vector<std::string>{test::T("QuvDiagErrNoError")});
    // The failing listener lives on this function's stack while the display belongs to the
    // fixture, so the pointer must be replaced before the test body ends.
    display->setListener(&host);
}

}  // namespace
}  // namespace quv
