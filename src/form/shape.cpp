/*
 * Constructs the shape and dumps it as JSON: the common properties, then the figure, its fill and
 * its outline.
 */
#include "form/shape.h"

#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

Shape::Shape(std::string name, Element* parent) : Element(std::move(name), parent) {}

void Shape::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    // The enum goes out as its number, Circle as 3, in line with the style codes below.
    w.key(prop::Shape).value(static_cast<int16_t>(shape_));
    w.key(prop::BackColor).value(colorValue(backColor_));
    w.key(prop::BackStyle).value(backStyle_);
    w.key(prop::FillColor).value(colorValue(fillColor_));
    w.key(prop::FillStyle).value(fillStyle_);
    w.key(prop::BorderColor).value(colorValue(borderColor_));
    w.key(prop::BorderStyle).value(borderStyle_);
    w.key(prop::BorderWidth).value(borderWidth_);
}

}  // namespace quv::form
