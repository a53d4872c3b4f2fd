// The marked node: marking, stepping through the node numbers, following the neighbour links,
// and the arrow keys.
#include "control/displaycontext.h"
#include "control/viewtype.h"
#include "diagnosis/quvcircuit.h"
#include "graph/circuitlayout.h"
#include "support/basic.h"
#include "support/guarded.h"
#include "viewport/viewport.h"

namespace quv::viewport {

namespace {

void ignoreFailure(const Failure&) {}

}  // namespace

void Viewport::MarkNode(int16_t n)
{
    QuvCircuit* c = ctx_.c_QuvCircuit.get();
    if (!c || c->iInitOk != 0 || n == c->iMarkedNode) return;
    const int16_t before = c->iMarkedNode;
    // The mark moves even when an element is missing.
    tryStep([&] { node(c->iMarkedNode).setbMarked(false); }, ignoreFailure);
    c->iMarkedNode = n;
    tryStep([&] { node(n).setbMarked(true); }, ignoreFailure);
    tryStep([&] { tellIfMoved(before); }, ignoreFailure);
}

void Viewport::SetNext()
{
    // Stops silently at the first failure.
    tryStep(
        [&] {
            // Marking asks for polling, whatever the host had set; only a display stopped by
            // ResetQuv stays stopped.
            ctx_.polling.resume();
            QuvCircuit& c = ctx_.circuit();
            const int16_t before = c.iMarkedNode;
            node(c.iMarkedNode).setbMarked(false);
            c.iMarkedNode = c.iMarkedNode == c.cNodes.Count() ? int16_t{1} : CInt(c.iMarkedNode + 1.0);
            elements::QuvDiagNode& e = node(c.iMarkedNode);
            e.setbMarked(true);
            if (scrollsIntoView(e)) scrollIntoView();
            tellIfMoved(before);
        },
        ignoreFailure);
}

void Viewport::SetPrevious()
{
    QuvCircuit& c = ctx_.circuit();
    const int16_t before = c.iMarkedNode;
    if (c.iMarkedNode < 1) c.iMarkedNode = 1;
    node(c.iMarkedNode).setbMarked(false);
    c.iMarkedNode = c.iMarkedNode == 1 ? CInt(c.cNodes.Count()) : static_cast<int16_t>(c.iMarkedNode - 1);
    elements::QuvDiagNode& e = node(c.iMarkedNode);
    e.setbMarked(true);
    if (scrollsIntoView(e)) scrollIntoView();
    tellIfMoved(before);
}

void Viewport::moveAlong(int16_t elements::QuvDiagNode::*link)
{
    QuvCircuit& c = ctx_.circuit();
    elements::QuvDiagNode& current = node(c.iMarkedNode);
    const int16_t k = current.*link;
    if (k == 0) return;
    const int16_t before = c.iMarkedNode;
    current.setbMarked(false);
    node(k).setbMarked(true);
    c.iMarkedNode = k;
    // The marking told the robot strip and the node-number captions before the number changed:
    // told again now, they name the node that is marked, not the one before it.
    std::string robot = node(k).strRobot;
    layout_.NewRobot(robot);
    tellIfMoved(before);
}

void Viewport::SetTop() { moveAlong(&elements::QuvDiagNode::iNodeOver); }

void Viewport::SetBottom() { moveAlong(&elements::QuvDiagNode::iNodeUnder); }

void Viewport::KeyDown(int16_t& KeyCode, int16_t Shift)
{
    (void)Shift;
    const int16_t view = ctx_.iViewType();
    if (view == control::kViewState) {
        // The state view's keys belong to its grid.
        tryStep([&] { ctx_.form.setFocus(ctx_.form.grdGlobal); }, ignoreFailure);
        return;
    }
    if (view != control::kViewCircuit) return;

    int16_t k = 0;
    tryStep(
        [&] {
            int16_t elements::QuvDiagNode::*link = nullptr;
            switch (KeyCode) {
            case kKeyLeft: link = &elements::QuvDiagNode::iNodeBefore; break;
            case kKeyUp: link = &elements::QuvDiagNode::iNodeOver; break;
            case kKeyRight: link = &elements::QuvDiagNode::iNodeAfter; break;
            case kKeyDown: link = &elements::QuvDiagNode::iNodeUnder; break;
            default: return;
            }
            k = marked().*link;
        },
        ignoreFailure);
    markAsKeysDo(k);
}

void Viewport::markAsKeysDo(int16_t k)
{
    // Each step on its own: a failed one leaves the mark as the steps before it left it. Any
    // key, an arrow or not, highlights the marked node again and brings it into view; k = 0
    // keeps the mark where it is.
    const int16_t before = markedNumber();
    tryStep([&] { marked().setbMarked(false); }, ignoreFailure);
    if (k != 0) tryStep([&] { ctx_.circuit().iMarkedNode = k; }, ignoreFailure);
    bool scroll = false;
    tryStep([&] { scroll = scrollsIntoView(marked()); }, ignoreFailure);
    if (scroll && !barsHidden()) {
        tryStep([&] { scrollH(); }, ignoreFailure);
        tryStep([&] { scrollV(); }, ignoreFailure);
    }
    tryStep([&] { marked().setbMarked(true); }, ignoreFailure);
    tryStep([&] { tellIfMoved(before); }, ignoreFailure);
}

int16_t Viewport::nodeAt(const form::Element& e)
{
    for (const form::Element* x = &e; x; x = x->parent())
        if (dynamic_cast<const elements::QuvDiagNode*>(x)) return x->index();
    return 0;
}

void Viewport::NodeClick(form::Element& e)
{
    if (ctx_.iViewType() != control::kViewCircuit) return;
    const int16_t n = nodeAt(e);
    QuvCircuit* c = ctx_.c_QuvCircuit.get();
    if (n < 1 || !c || c->iInitOk != 0 || n > c->cNodes.Count()) return;
    markAsKeysDo(n);
}

}  // namespace quv::viewport
