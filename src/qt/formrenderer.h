#pragma once
// Paints a form by walking its widget tree, containers before their contents and each
// container's children in the model's paint order (graphical kinds beneath windowed ones, the
// last on top), every element clipped to its containers; and
// answers where an element lies on screen and which element lies under a point. The look of
// each kind is its painter's.
#include <QPoint>
#include <QRect>
#include <functional>

#include "qt/elementpainter.h"

class QPainter;

namespace quv::form {
class Element;
class Form;
}  // namespace quv::form

namespace quv::qt {

class RenderContext;

class FormRenderer {
public:
    explicit FormRenderer(const PainterRegistry& painters) : painters_(painters) {}

    // Paints what of form lies in exposed. seen is told the screen bounds of every element
    // visited (shown ones only; what drawing it reaches), so that a later change can repaint
    // where it was.
    void paint(QPainter& p, const form::Form& form, const RenderContext& ctx, const QRect& exposed,
               const std::function<void(const form::Element&, const QRect&)>& seen = {}) const;

    // Where e lies: its container's absolute origin in twips and its box in pixels.
    Placement placement(const form::Element& e, const RenderContext& ctx) const;
    // The pixels e covers now, clipped to its containers; empty when it is not shown or draws
    // nothing.
    QRect bounds(const form::Element& e, const RenderContext& ctx) const;
    // The pixels drawing e reaches: its bounds and, for the marked tile, the mark round it.
    QRect reach(const form::Element& e, const RenderContext& ctx) const;
    // The topmost shown element with a box under pos (lines are never hit), the root when
    // nothing else is; nullptr outside the form.
    form::Element* hit(form::Form& form, const QPoint& pos, const RenderContext& ctx) const;

    const ElementPainter* painterOf(const form::Element& e) const;

private:
    struct Pass;
    QRect clippedExtent(const form::Element& e, int grow, const RenderContext& ctx) const;
    void paintElement(Pass& pass, const form::Element& e, const QPointF& origin, const QRect& clip, const RenderContext& ctx) const;

    const PainterRegistry& painters_;
};

}  // namespace quv::qt
