#pragma once
// One painter per element kind: how the kind looks and, for the kinds the user works with
// directly (grid, tree, scroll bar), how a click, a drag or the wheel on it reaches the model.
// The registry maps the kind names of the model ("Label", "Grid", ...) to their painter, so
// adding a kind touches one place.
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QPainter;

namespace quv::form {
class Element;
class Form;
class Grid;
class Tree;
}  // namespace quv::form

namespace quv::qt {

class RenderContext;

// Where an element lies: the absolute origin of its container in twips (lines place their end
// points from it) and its box in widget pixels.
struct Placement {
    QPointF origin;
    QRect box;
};

// A mouse gesture on an element, in widget pixels.
struct PointerEvent {
    QPoint pos;
    bool leftButton = true;
};

class ElementPainter {
public:
    virtual ~ElementPainter() = default;

    // Paints e; the painter is clipped to the visible part of its container (a
    // SelfContainedPainter: where e's extent reaches past it).
    virtual void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const = 0;
    // The pixels e covers; the box unless the kind draws outside it (a line has end points).
    virtual QRect extent(const form::Element& e, const Placement& at, const RenderContext& ctx) const;
    // Whether the contents are clipped to the box (every container is).
    virtual bool clipsChildren() const { return true; }
    // The whole text of what lies at pos when the element draws it elided or cut by its edge
    // (the model's text, for a tooltip); empty when all of it is in sight.
    virtual QString toolTip(const form::Element&, const QPoint& /*pos*/, const Placement&, const RenderContext&) const { return {}; }

    // Input on e, passed to the model's gesture entry points (the painter decides nothing the
    // model decides). Each returns whether the gesture was taken (then later moves and the
    // release come to the same element); what the renderer keeps of its own (ViewState) is
    // repainted by the widget when a handler returns true. A press on a kind without gestures
    // of its own is the model's click on a widget (Form::userClick).
    virtual bool press(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement&, const RenderContext&) const;
    virtual void move(form::Form&, form::Element&, const PointerEvent&, const Placement&, const RenderContext&) const {}
    virtual void release(form::Form&, form::Element&, const PointerEvent&, const Placement&, const RenderContext&) const {}
    // A double click on a kind without gestures of its own is the model's Form::userDoubleClick.
    virtual void doubleClick(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement&, const RenderContext&) const;
    // Wheel steps: positive away from the user (up).
    virtual bool wheel(form::Form&, form::Element&, int /*steps*/, const Placement&, const RenderContext&) const { return false; }
};

// A painter that needs nothing saved around it: it draws nothing outside its extent (what it
// draws of a text beyond its own box, it clips itself), sets the pen, brush and font it draws
// with, and leaves the rest of the painter's state (clip, render hints, transform, opacity) as
// it found it. Such painters follow each other on one painter with no state saved between them
// and no clip unless their extent reaches past their container: saving the state for every
// element costs more than drawing most of them. Any other painter runs on a saved state,
// clipped, with the pen, brush and font the paint began with.
class SelfContainedPainter : public ElementPainter {
public:
    // Paints e where it reaches past its container, cut to visible (the part of the container
    // in sight) without a clip, as a fill or an image can cut itself; false when it cannot,
    // and then it is painted clipped.
    virtual bool paintCut(QPainter&, const form::Element&, const Placement&, const QRect& /*visible*/, const RenderContext&) const
    {
        return false;
    }
};

class PainterRegistry {
public:
    // The painters of every kind of the model.
    PainterRegistry();
    void add(std::string kind, std::unique_ptr<ElementPainter> p) { painters_[std::move(kind)] = std::move(p); }
    // nullptr for kinds that draw nothing (timers).
    const ElementPainter* find(std::string_view kind) const;

private:
    std::map<std::string, std::unique_ptr<ElementPainter>, std::less<>> painters_;
};

std::unique_ptr<ElementPainter> makePanelPainter();
std::unique_ptr<ElementPainter> makeLabelPainter();
std::unique_ptr<ElementPainter> makeShapePainter();
std::unique_ptr<ElementPainter> makeLinePainter();
std::unique_ptr<ElementPainter> makePicturePainter();
std::unique_ptr<ElementPainter> makeTextBoxPainter();
std::unique_ptr<ElementPainter> makeGridPainter();
std::unique_ptr<ElementPainter> makeTreePainter();
std::unique_ptr<ElementPainter> makeScrollBarPainter();

// Where the tree draws the text of entry i (widget pixels), for an in-place editor; empty when
// the entry is not in sight.
QRect treeLabelRect(const form::Tree& tree, int32_t entry, const Placement& at, const RenderContext& ctx);
// The row of entry i in the tree (widget pixels), empty when it is not in sight: what one
// changed entry repaints.
QRect treeEntryRect(const form::Tree& tree, int32_t entry, const Placement& at, const RenderContext& ctx);
// The cell (r, c) of the grid (widget pixels), empty when it is not in sight: what one changed
// cell repaints.
QRect gridCellRect(const form::Grid& grid, int32_t r, int32_t c, const Placement& at, const RenderContext& ctx);

}  // namespace quv::qt
