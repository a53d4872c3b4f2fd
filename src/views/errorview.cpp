// The error view.
#include "views/errorview.h"

#include "control/displaycontext.h"
#include "control/pollswitch.h"
#include "control/viewtype.h"
#include "diagnosis/errorclasses.h"
#include "diagnosis/quvcircuit.h"
#include "support/guarded.h"
#include "support/language.h"
#include "views/errorrows.h"

namespace quv::views {

namespace {

constexpr const char* kShowErrLabel = " QuvDisplayOCX.ShowErr :";
constexpr const char* kSetErrDataLabel = " QuvDisplayOCX.SetErrData :";
constexpr const char* kSetErrDescLabel = " QuvDisplayOCX.SetErrDesc :";

constexpr double kRowHeight = 245;
constexpr double kColumnWidth = 3100;
constexpr int32_t kRowsWithoutScrollBar = 10;
constexpr form::Color kRowBack = 0x00FFFFFF;
constexpr form::Color kRowFore = 0;
constexpr form::Color kSelectionBack = 0x00800000;

}  // namespace

// ShowErr sizes the grid from this sum, while the row texts come from ErrorRowTexts. The two are
// computed separately, so their counts need not agree.
int16_t ErrorView::pendingErrors() const
{
    const QuvCircuit& c = ctx_.circuit();
    int16_t marked = -1;
    return static_cast<int16_t>(c.GetComErr() + c.GetGlobErr(marked));
}

// Works in a fixed order: mark the view busy, lay out the form, count the errors, fill the grid,
// declare the error view open, describe row 1, then tell the host.
void ErrorView::ShowErr()
{
    control::DisplayForm& f = ctx_.form;
    form::Grid& g = f.grdGlobal;
    f.Picture3.setVisible(false);
    // This runs outside the guarded steps and before polling is paused, so a failure here reaches
    // the caller with polling untouched.
    ctx_.log(" QuvDisplayOCX.ShowErr start");

    // No refresh runs while the rows are built or the host handles ErrView. Even a failure
    // that escapes the steps below (a log write that fails) switches polling on again, unless ResetQuv stopped it.
    control::PollPause pause(ctx_.polling);
    const LogSink sink = ctx_.logSink();
    const auto step = [&](auto&& s) { guardedStep(kShowErrLabel, sink, s); };

    // StateView listens to this grid's row changes and acts on them only in the state and error
    // views. While the type is busy, the cell moves below trigger no description of a half-built
    // grid.
    step([&] { ctx_.setiViewType(control::kViewBusy); });
    step([&] { f.txtEditBox.setVisible(false); });
    step([&] { f.trvConfQuv.setVisible(false); });
    step([&] { f.Picture2.setGeometry(0, 0, 7800, 5400); });
    step([&] { f.txtDesc.setGeometry(150, 300, 3800, 2500); });
    step([&] { f.frmConfView.setGeometry(4000, 0, 3800, 5400); });
    step([&] {
        f.lblShow.setCaption(GetDBString("QuvDiagViewError") + ": " + f.QuvDiagNode(ctx_.circuit().iMarkedNode).SLABEL1());
    });
    step([&] { g.setScrollBars(2); });
    step([&] { g.setTop(800); });
    step([&] { g.setLeft(350); });
    step([&] { g.setWidth(kColumnWidth); });

    // Stays 0 if counting fails, and the view then opens in its no-error form.
    int16_t n = 0;
    step([&] { n = pendingErrors(); });
    step([&] { ctx_.log(" QuvDisplayOCX.ShowErr GetError"); });
    if (n == 0) {
        // Cleared before the description text is chosen further down, so with no errors that text
        // uses QuvDiagViewError, not QuvDiagErrProt.
        step([&] { ctx_.bErrProt = false; });
        step([&] { g.setHeight(2 * kRowHeight); });
        step([&] { g.setRows(2); });
    } else {
        // One row more for the heading: three errors need four rows.
        step([&] { g.setRows(n + 1); });
    }
    step([&] { g.setCols(1); });
    step([&] { g.setFixedCols(0); });
    step([&] { f.Line1.setVisible(false); });
    step([&] { g.setVisible(true); });
    step([&] { f.lblGridNode.setVisible(false); });
    step([&] { f.lblNodeL1.setVisible(false); });
    step([&] { f.grdNode.setVisible(false); });
    step([&] { f.frmDescript.setCaption(GetDBString("QuvDiagDescription")); });
    step([&] { f.frmDescript.setVisible(true); });
    step([&] {
        f.txtDesc.setText(GetDBString("QuvDiagView") + "\r\n" +
                          GetDBString(ctx_.bErrProt ? "QuvDiagErrProt" : "QuvDiagViewError"));
    });
    step([&] { g.setTabStop(true); });
    step([&] { f.grdNode.setTabStop(false); });
    step([&] { g.setRowCol(0, 0); });
    step([&] { g.setText(GetDBString("QuvDiagError")); });
    if (n == 0) {
        // Must come before the no-error text is written: with no texts to show, SetErrData blanks
        // row 1 and would wipe it out.
        step([&] { SetErrData(0); });
        step([&] { g.setRow(1); });
        step([&] { g.setText(GetDBString(kErrClassNoError)); });
        step([&] { f.lblCaption.setCaption({}); });
        step([&] { f.lblState.setCaption({}); });
        step([&] { f.lblComment.setCaption({}); });
    } else {
        step([&] { SetErrData(n); });
    }
    // Set only once the rows are filled. From here on, StateView's handler answers a row change in
    // this grid with the error's description.
    step([&] { ctx_.setiViewType(control::kViewError); });
    step([&] { ctx_.log(" QuvDisplayOCX.ShowErr SetErrData"); });
    // Row 1 exists in both cases: it holds the first error or the no-error text.
    step([&] { SetErrDesc(1); });
    step([&] { ctx_.log(" QuvDisplayOCX.ShowErr SetErrDescr"); });
    step([&] { ctx_.raiseErrView(); });
    step([&] { ctx_.log(" QuvDisplayOCX.ShowErr RaiseEvent"); });
    step([&] { pause.end(); });
    step([&] { f.setFocus(g); });
}

void ErrorView::SetErrData(int16_t n)
{
    control::DisplayForm& f = ctx_.form;
    form::Grid& g = f.grdGlobal;
    const LogSink sink = ctx_.logSink();
    const auto step = [&](auto&& s) { guardedStep(kSetErrDataLabel, sink, s); };

    // These are the lamps the state view lights beside its rows in the same grid. Unlike the other
    // steps, a failure here is not logged.
    for (int16_t i = 1; i <= 12; ++i) tryStep([&] { f.shpErrLed(i).setVisible(false); }, [](const Failure&) {});
    Collection<std::string> texts;
    if (n == 0) {
        step([&] { g.setRows(2); });
        step([&] { g.setHeight(g.Rows() * kRowHeight); });
        step([&] { g.setColWidth(0, kColumnWidth); });
    } else {
        step([&] { g.setHeight(g.Rows() * kRowHeight); });
        step([&] { g.setRows(n + 1); });
        step([&] {
            // The heading counts as a row: nine errors make 10 rows and leave the bars as they
            // are, ten make 11 and switch them on.
            if (g.Rows() > kRowsWithoutScrollBar) g.setScrollBars(2);
        });
        step([&] { g.setColWidth(0, kColumnWidth); });
        step([&] { texts = ErrorRowTexts(ctx_.circuit(), kSetErrDataLabel, sink); });
    }

    // Only rows whose text changed are written (and get the row colours again).
    for (int32_t r = 1; r <= g.Rows() - 1; ++r) {
        // A row without a text is blanked, so nothing from an earlier filling remains: with n = 3
        // and one text, rows 2 and 3 become empty.
        const std::string text = r <= texts.Count() ? texts.Item(r) : std::string();
        step([&] { g.setRow(r); });
        step([&] {
            // The cell is compared as well as the cache, because ShowErr writes the no-error text
            // without updating the cache, and ShowState empties cache entries without touching the
            // cells. Text() reads the current cell, so setRow has to come first.
            if (ctx_.sGridCache.at(r) != text || g.Text() != text) {
                g.setText(text);
                ctx_.sGridCache.set(r, text);
                g.setCellBackColor(kRowBack);
                g.setCellForeColor(kRowFore);
            }
        });
    }
    step([&] { g.setBackColorSel(kSelectionBack); });
}

// The row's text is itself the key for the description, so the grid must be filled before this is
// called.
void ErrorView::SetErrDesc(int16_t row)
{
    control::DisplayForm& f = ctx_.form;
    const LogSink sink = ctx_.logSink();
    const auto step = [&](auto&& s) { guardedStep(kSetErrDescLabel, sink, s); };

    step([&] { f.grdGlobal.setRow(row); });
    // Each caption is set in its own step: if one item can't be read, that caption keeps its
    // former text and the others are still set.
    Collection<std::string> d;
    step([&] { d = ctx_.circuit().GetErrDescr(f.grdGlobal.Text()); });
    step([&] { f.lblCaption.setCaption(d.Item(1)); });
    step([&] { f.lblState.setCaption(d.Item(2)); });
    step([&] { f.lblComment.setCaption(d.Item(3)); });
    step([&] { ctx_.log(" QuvDisplayOCX.SetErrDesc OK"); });
}

}  // namespace quv::views
