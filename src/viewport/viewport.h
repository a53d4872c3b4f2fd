#pragma once
// The viewport of the circuit view: the marked node and its movement (MarkNode, SetNext,
// SetPrevious, SetTop, SetBottom, the arrow keys), scrolling the canvas in whole columns and
// rows, bringing the marked node into view, and the switch between the large (Zoom) and the
// compact layout (UnZoom).
//
// Failure styles differ by operation: MarkNode and the key handler ignore failures, SetNext
// stops silently at the first, SetPrevious, SetTop, SetBottom, Zoom and UnZoom let them reach
// the caller.
#include <cstdint>

#include "elements/quvdiagnode.h"
#include "form/signal.h"

namespace quv::control {
class DisplayContext;
}
namespace quv::graph {
class CircuitLayout;
}

namespace quv::viewport {

// Key codes of the arrow keys.
inline constexpr int16_t kKeyLeft = 37;
inline constexpr int16_t kKeyUp = 38;
inline constexpr int16_t kKeyRight = 39;
inline constexpr int16_t kKeyDown = 40;

// Steps a marked node outside the visible area asks the scroll bars for.
inline constexpr int16_t kScrollStep = 3;

class Viewport {
public:
    // Hears the form's key preview and the two scroll bars' changes from now on; ctx and layout
    // must outlive it.
    Viewport(control::DisplayContext& ctx, graph::CircuitLayout& layout);
    ~Viewport();
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    // Marks node n (nothing while the model's start failed, or when n is marked already).
    void MarkNode(int16_t n);
    // Switches polling on and marks the next node number, wrapping to 1.
    void SetNext();
    // Marks the previous node number, wrapping to the last; a mark below 1 counts as 1.
    void SetPrevious();
    // Marks the node above (below) the marked one, if there is one.
    void SetTop();
    void SetBottom();

    // The control's key-down handler (it previews every key of the form).
    void KeyDown(int16_t& KeyCode, int16_t Shift);
    // The user clicked a widget: a click on a node element's tile (on any part of it) in the
    // circuit view marks that node the way the arrow keys move the mark.
    void NodeClick(form::Element& e);
    // The number of the node element that e is or lies in; 0 when none (the template included).
    static int16_t nodeAt(const form::Element& e);

    // The change handlers of HScroll1 and VScroll1.
    void HScroll1_Change();
    void VScroll1_Change();
    // -kScrollStep, 0 or kScrollStep: whether the marked node lies beyond two thirds of the
    // visible width (resp. below the visible height) or left of (above) the visible area.
    int16_t GetHScrollStep();
    int16_t GetVScrollStep();
    // Nudges both bars by their step; nothing while both bars are hidden.
    void scrollIntoView();

    // Tear the drawn circuit down and build it again in the large (compact) layout.
    void Zoom();
    void UnZoom();

    // Raised after each of the operations above that left another node marked than before (a
    // new layout marks node 1), while the operation still runs: what a handler throws counts as
    // a failure of that operation and is handled in its style.
    form::Signal<> markMoved;

private:
    elements::QuvDiagNode& node(int16_t i);
    elements::QuvDiagNode& marked();
    // The marked element is large and the element array holds more than the large view shows
    // without scrolling.
    bool scrollsIntoView(elements::QuvDiagNode& e);
    bool barsHidden() const;
    void scrollH();
    void scrollV();
    void rebuild(bool compact);
    void moveAlong(int16_t elements::QuvDiagNode::*link);
    // The marked node's number; 0 without a model.
    int16_t markedNumber() const noexcept;
    // Raises markMoved when the marked node is no longer before.
    void tellIfMoved(int16_t before);

    control::DisplayContext& ctx_;
    graph::CircuitLayout& layout_;
    void markAsKeysDo(int16_t k);

    uint64_t keyConnection_ = 0;
    uint64_t clickConnection_ = 0;
    uint64_t hConnection_ = 0;
    uint64_t vConnection_ = 0;
};

}  // namespace quv::viewport
