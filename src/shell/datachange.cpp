// DataChange: the records of a changed read become the model's, the operating mode is derived
// from them, and the open view is refreshed. Every step is guarded: a failing one is logged and
// the refresh goes on with the next.
#include <memory>

#include "control/viewtype.h"
#include "diagnosis/errorclasses.h"
#include "diagnosis/quvcircuit.h"
#include "shell/quvdiagdisplay.h"
#include "support/guarded.h"
#include "support/language.h"

namespace quv::shell {

namespace {

constexpr const char* kLabel = " QuvDiagDisplay.DataChange :";
// An unmarked ready node is drawn cyan, so that the marked one stands out.
constexpr int32_t kUnmarkedReadyColor = 0xFFFF00;
constexpr double kErrorRowHeight = 245;

// The node that carries the operating-mode selector, by the hardware's node-type code; 0 (no
// such record) for any other code.
int16_t selectorNode(int16_t opModeHDW)
{
    switch (opModeHDW) {
    case 15: return 1;
    case 10: return 2;
    default: return 0;
    }
}

}  // namespace

void QuvDiagDisplay::DataChange()
{
    const auto step = [this](auto&& s) { guardedStep(kLabel, ctx_.logSink(), s); };
    bool fresh = false;
    step([&] { fresh = ctx_.bIsRun && ctx_.bNewData; });
    if (!fresh) return;

    step([&] { ctx_.circuit().cNodes = ctx_.cReadData; });

    // Bit 3 of the first byte of each channel selects the mode; both or neither is ambiguous.
    bool a = false, b = false;
    step([&] {
        QuvCircuit& c = ctx_.circuit();
        a = (c.cNodes.Item(selectorNode(c.iOpModeHDW)).lDiagData.InDataA1 & 0x08) != 0;
    });
    step([&] {
        QuvCircuit& c = ctx_.circuit();
        b = (c.cNodes.Item(selectorNode(c.iOpModeHDW)).lDiagData.InDataB1 & 0x08) != 0;
    });
    step([&] {
        QuvCircuit& c = ctx_.circuit();
        if (a == b) {
            if (c.iOPMode != -1) c.iOPMode = 0;
        } else {
            c.iOPMode = b ? 1 : 2;
        }
    });

    switch (ctx_.iViewType()) {
    case control::kViewCircuit: refreshCircuitView(); break;
    case control::kViewState: refreshStateView(); break;
    case control::kViewError: refreshErrorView(); break;
    default: break;  // the configuration view and a view being built show no node data
    }
}

void QuvDiagDisplay::refreshCircuitView()
{
    const auto step = [this](auto&& s) { guardedStep(kLabel, ctx_.logSink(), s); };
    auto& nodes = ctx_.form.QuvDiagNode;
    int32_t count = 0;
    step([&] { count = ctx_.circuit().cNodes.Count(); });
    // Records beyond the node elements have nothing to show on.
    for (int16_t i = 1; i <= count && i <= nodes.UBound(); ++i) {
        step([&] { nodes(i).iIsError = ctx_.circuit().IsNodeState(i, nodes(i).iNodeEntry()); });
        step([&] { nodes(i).setNodeStates(std::make_shared<Collection<bool>>(ctx_.circuit().GetNodeStates(i))); });
        step([&] {
            elements::QuvDiagNode& node = nodes(i);
            switch (node.iIsError) {
            case kNodeError: node.RefreshNode(node.iErrColor()); break;
            case kNodeNotReady: node.RefreshNode(node.iNRColor); break;
            case kNodeReady: node.RefreshNode(node.bMarked() ? node.iOKColor : kUnmarkedReadyColor); break;
            default: node.RefreshNode(node.iOKColor); break;
            }
        });
    }
}

void QuvDiagDisplay::refreshStateView()
{
    const auto step = [this](auto&& s) { guardedStep(kLabel, ctx_.logSink(), s); };
    form::Grid& g = ctx_.form.grdGlobal;
    step([&] { ctx_.setiViewType(control::kViewBusy); });
    // The row the operator is reading; SetState leaves the last row current.
    int32_t row = g.Row();
    step([&] {
        // The rows were built for the node marked when the view opened; another marked node
        // gets its own rows and title.
        QuvCircuit& c = ctx_.circuit();
        if (stateView_.rowsNode() == c.iMarkedNode) return;
        stateView_.InitStateGrid();
        ctx_.form.lblShow.setCaption(GetDBString("QuvDiagViewState") + ": " + ctx_.form.QuvDiagNode(c.iMarkedNode).SLABEL1());
        row = 1;
    });
    step([&] { stateView_.SetState(ctx_.circuit().iMarkedNode); });
    step([&] {
        if (row >= 1 && row < g.Rows()) g.setRow(row);
    });
    step([&] { stateView_.ShowHelpText(); });
    step([&] { ctx_.setiViewType(control::kViewState); });
}

void QuvDiagDisplay::refreshErrorView()
{
    const auto step = [this](auto&& s) { guardedStep(kLabel, ctx_.logSink(), s); };
    control::DisplayForm& f = ctx_.form;
    form::Grid& g = f.grdGlobal;
    // The rows are rewritten with the grid's own cell events ignored; the description below
    // is made once, for the row that ends up current.
    step([&] { ctx_.setiViewType(control::kViewBusy); });
    int32_t row = g.Row();
    int16_t n = 0;
    step([&] { n = errorView_.pendingErrors(); });
    const int16_t rows = static_cast<int16_t>(n == 0 ? 2 : n + 1);
    step([&] { g.setRows(rows); });
    step([&] { g.setHeight(rows * kErrorRowHeight); });
    if (n == 0) {
        step([&] { ctx_.bErrProt = false; });
        step([&] { errorView_.SetErrData(0); });
        step([&] { g.setTextMatrix(1, 0, GetDBString(kErrClassNoError)); });
        step([&] { f.lblCaption.setCaption({}); });
        step([&] { f.lblState.setCaption({}); });
        step([&] { f.lblComment.setCaption({}); });
    } else {
        step([&] { errorView_.SetErrData(n); });
    }
    step([&] {
        if (n < row) row = n;
        g.setRow(row);
    });
    step([&] {
        // Without errors the current row is the heading, but what the operator reads is the
        // no-error row.
        const std::string text = n == 0 ? g.TextMatrix(1, 0) : g.Text();
        const Collection<std::string> d = ctx_.circuit().GetErrDescr(text);
        f.lblCaption.setCaption(d.Item(1));
        f.lblState.setCaption(d.Item(2));
        f.lblComment.setCaption(d.Item(3));
    });
    step([&] { ctx_.setiViewType(control::kViewError); });
}

}  // namespace quv::shell
