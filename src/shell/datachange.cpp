// DataChange: the records of a changed read become the model's, the operating mode is derived
// from them, and the open view is refreshed. Every step is guarded: a failing one is logged and
// the refresh goes on with the next.
#include <memory>

#include "control/viewtype.h"
#include "diagnosis/errorclasses.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "shell/quvdiagdisplay_p.h"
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
    // One sink for every step of the refresh: it only hands a line to the context's log.
    const LogSink sink = d->ctx.logSink();
    const auto step = [&sink](auto&& s) { guardedStep(kLabel, sink, s); };
    bool fresh = false;
    step([&] { fresh = d->ctx.bIsRun && d->ctx.bNewData; });
    if (!fresh) return;

    step([&] { d->ctx.circuit().cNodes = d->ctx.cReadData; });

    // Bit 3 of the first byte of each channel selects the mode; both or neither is ambiguous.
    // Without a selector record (a simulation names no hardware type, so always there) each
    // channel's step fails as reading the missing record fails, logged without being thrown.
    bool a = false, b = false;
    const auto selectorBit = [&](bool& bitSet, uint8_t DiagData::*channel) {
        step([&] {
            QuvCircuit& c = d->ctx.circuit();
            const int16_t nr = selectorNode(c.iOpModeHDW);
            if (nr < 1 || nr > c.cNodes.Count()) {
                // The context logs only with the switch on: without it there is no line to build.
                if (QuvGlobal().bLogOn) logFailure(kLabel, sink, Failure(errSubscript));
                return;
            }
            bitSet = (c.cNodes.Item(nr).lDiagData.*channel & 0x08) != 0;
        });
    };
    selectorBit(a, &DiagData::InDataA1);
    selectorBit(b, &DiagData::InDataB1);
    step([&] {
        QuvCircuit& c = d->ctx.circuit();
        if (a == b) {
            if (c.iOPMode != -1) c.iOPMode = 0;
        } else {
            c.iOPMode = b ? 1 : 2;
        }
    });

    switch (d->ctx.iViewType()) {
    case control::kViewCircuit: refreshCircuitView(); break;
    case control::kViewState: refreshStateView(); break;
    case control::kViewError: refreshErrorView(); break;
    default: break;  // the configuration view and a view being built show no node data
    }
}

void QuvDiagDisplay::refreshCircuitView()
{
    // One sink for every step of the refresh: it only hands a line to the context's log.
    const LogSink sink = d->ctx.logSink();
    const auto step = [&sink](auto&& s) { guardedStep(kLabel, sink, s); };
    auto& nodes = d->ctx.form.QuvDiagNode;
    int32_t count = 0;
    step([&] { count = d->ctx.circuit().cNodes.Count(); });
    // Records beyond the node elements have nothing to show on. The elements are walked in
    // index order beside the records; a missing one fails each step as looking it up fails.
    auto member = nodes.begin();
    const auto members = nodes.end();
    for (int16_t i = 1; i <= count && i <= nodes.UBound(); ++i) {
        while (member != members && member->index() < i) ++member;
        elements::QuvDiagNode* const found = member != members && member->index() == i ? &*member : nullptr;
        const auto element = [&]() -> elements::QuvDiagNode& { return found ? *found : nodes(i); };
        step([&] { element().iIsError = d->ctx.circuit().IsNodeState(i, element().iNodeEntry()); });
        step([&] {
            elements::QuvDiagNode& node = element();
            const QuvCircuit& c = d->ctx.circuit();
            // The input states are those of the node's record, the selector's type code and the
            // customer: states set by this refresh from the same stay (most nodes of a changed
            // read are as before), and so do states found equal.
            const DiagData& record = c.cNodes.Item(i).lDiagData;
            Private::HeldStates* was = static_cast<std::size_t>(i) < d->heldStates.size()
                                           ? &d->heldStates[static_cast<std::size_t>(i)]
                                           : nullptr;
            if (was && node.heldNodeStates() == was->states && was->states && record == was->record &&
                c.iOpModeHDW == was->opModeHDW && c.iCustomer() == was->customer)
                return;
            if (!c.HoldsNodeStates(i, *node.NodeStates()))
                node.setNodeStates(std::make_shared<Collection<bool>>(c.GetNodeStates(i)));
            if (was) *was = {node.heldNodeStates(), record, c.iOpModeHDW, c.iCustomer()};
        });
        step([&] {
            elements::QuvDiagNode& node = element();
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
    // One sink for every step of the refresh: it only hands a line to the context's log.
    const LogSink sink = d->ctx.logSink();
    const auto step = [&sink](auto&& s) { guardedStep(kLabel, sink, s); };
    form::Grid& g = d->ctx.form.grdGlobal;
    // Rows built for another node than the marked one (the mark was moved by something else
    // than the viewport): the marked node is shown as opening the view on it shows it.
    bool otherNode = false;
    step([&] { otherNode = d->stateView.rowsNode() != d->ctx.circuit().iMarkedNode; });
    if (otherNode) {
        step([&] { d->stateView.showMarkedNode(); });
        return;
    }
    step([&] { d->ctx.setiViewType(control::kViewBusy); });
    // The row the operator is reading; SetState leaves the last row current.
    const int32_t row = g.Row();
    step([&] { d->stateView.SetState(d->ctx.circuit().iMarkedNode); });
    step([&] {
        if (row >= 1 && row < g.Rows()) g.setRow(row);
    });
    step([&] {
        // Only the heading (a node that shows no state): there is no row to describe, and the
        // description of the rows built before must not stay.
        if (g.Rows() <= 1) {
            d->stateView.describeNoState();
            return;
        }
        // A node without rows hid the value line.
        d->ctx.form.lblState.setVisible(true);
        d->stateView.ShowHelpText();
    });
    step([&] { d->ctx.setiViewType(control::kViewState); });
}

void QuvDiagDisplay::refreshErrorView()
{
    // One sink for every step of the refresh: it only hands a line to the context's log.
    const LogSink sink = d->ctx.logSink();
    const auto step = [&sink](auto&& s) { guardedStep(kLabel, sink, s); };
    control::DisplayForm& f = d->ctx.form;
    form::Grid& g = f.grdGlobal;
    // The rows are rewritten with the grid's own cell events ignored; the description below
    // is made once, for the row that ends up current.
    step([&] { d->ctx.setiViewType(control::kViewBusy); });
    int32_t row = g.Row();
    int16_t n = 0;
    step([&] { n = d->errorView.pendingErrors(); });
    const int16_t rows = static_cast<int16_t>(n == 0 ? 2 : n + 1);
    step([&] { g.setRows(rows); });
    step([&] { g.setHeight(rows * kErrorRowHeight); });
    if (n == 0) {
        step([&] { d->ctx.bErrProt = false; });
        step([&] { d->errorView.SetErrData(0); });
        step([&] { g.setTextMatrix(1, 0, GetDBString(kErrClassNoError)); });
        step([&] { f.lblCaption.setCaption({}); });
        step([&] { f.lblState.setCaption({}); });
        step([&] { f.lblComment.setCaption({}); });
    } else {
        step([&] { d->errorView.SetErrData(n); });
    }
    step([&] {
        if (n < row) row = n;
        // Errors that arrive while the heading is current (where the view stands without
        // errors) make row 1 current: the heading describes nothing.
        if (n > 0 && row < 1) row = 1;
        g.setRow(row);
    });
    step([&] {
        // Without errors the current row is the heading, but what the operator reads is the
        // no-error row.
        const std::string text = n == 0 ? g.TextMatrix(1, 0) : g.Text();
        const Collection<std::string> descr = d->ctx.circuit().GetErrDescr(text);
        f.lblCaption.setCaption(descr.Item(1));
        f.lblState.setCaption(descr.Item(2));
        f.lblComment.setCaption(descr.Item(3));
    });
    step([&] { d->ctx.setiViewType(control::kViewError); });
}

}  // namespace quv::shell
