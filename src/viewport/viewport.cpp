/*
 * Ties the viewport to the form's signals for its lifetime and holds the lookups that marking,
 * scrolling and layout changes share. Operations note the marked number first, move the mark, then
 * pass the old number to tellIfMoved(), so a move that ends on the same node raises nothing.
 */
#include "viewport/viewport.h"

#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "graph/sizemode.h"

namespace quv::viewport {

namespace {

// The large view shows this many elements (the template included) without scrolling.
constexpr int32_t kUnscrolledElements = 6;

}  // namespace

Viewport::Viewport(control::DisplayContext& ctx, graph::CircuitLayout& layout) : ctx_(ctx), layout_(layout)
{
    control::DisplayForm& f = ctx_.form;
    keyConnection_ = f.keyPreview.connect([this](int16_t& code, int16_t shift) { KeyDown(code, shift); });
    clickConnection_ = f.clicked.connect([this](form::Element& e) { NodeClick(e); });
    hConnection_ = f.HScroll1.change.connect([this] { HScroll1_Change(); });
    vConnection_ = f.VScroll1.change.connect([this] { VScroll1_Change(); });
}

Viewport::~Viewport()
{
    // The handlers capture this, so a connection left in the form would call into a destroyed
    // object.
    control::DisplayForm& f = ctx_.form;
    f.keyPreview.disconnect(keyConnection_);
    f.clicked.disconnect(clickConnection_);
    f.HScroll1.change.disconnect(hConnection_);
    f.VScroll1.change.disconnect(vConnection_);
}

elements::QuvDiagNode& Viewport::node(int16_t i) { return ctx_.form.QuvDiagNode(i); }

// Looks the number up anew on each call, so after iMarkedNode changes it returns the new node's
// element.
elements::QuvDiagNode& Viewport::marked() { return node(ctx_.circuit().iMarkedNode); }

int16_t Viewport::markedNumber() const noexcept
{
    return ctx_.c_QuvCircuit ? ctx_.c_QuvCircuit->iMarkedNode : int16_t{0};
}

void Viewport::tellIfMoved(int16_t before)
{
    if (markedNumber() != before) markMoved.emit();
}

bool Viewport::scrollsIntoView(elements::QuvDiagNode& e)
{
    // With the template counted, five nodes give 6 and no scrolling; a sixth gives 7 and scrolls.
    return e.iSize() == graph::kSizeLarge && ctx_.form.QuvDiagNode.Count() > kUnscrolledElements;
}

}  // namespace quv::viewport
