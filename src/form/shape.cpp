#include "form/shape.h"

#include "form/formfailures.h"
#include "support/json.h"

namespace quv::form {

Shape::Shape(std::string name, Element* parent) : Element(std::move(name), parent) {}

void Shape::setBackStyle(int16_t v)
{
    if (v < 0 || v > 1) fail(errInvalidProperty);
    assign(backStyle_, v, "BackStyle");
}

void Shape::setFillStyle(int16_t v)
{
    if (v < 0 || v > 1) fail(errInvalidProperty);
    assign(fillStyle_, v, "FillStyle");
}

void Shape::setBorderStyle(int16_t v)
{
    if (v < 0 || v > 1) fail(errInvalidProperty);
    assign(borderStyle_, v, "BorderStyle");
}

void Shape::setBorderWidth(int16_t v)
{
    if (v < 1 || v > 8192) fail(errInvalidProperty);
    assign(borderWidth_, v, "BorderWidth");
}

void Shape::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key("Shape").value(static_cast<int16_t>(shape_));
    w.key("BackColor").value(colorValue(backColor_));
    w.key("BackStyle").value(backStyle_);
    w.key("FillColor").value(colorValue(fillColor_));
    w.key("FillStyle").value(fillStyle_);
    w.key("BorderColor").value(colorValue(borderColor_));
    w.key("BorderStyle").value(borderStyle_);
    w.key("BorderWidth").value(borderWidth_);
}

}  // namespace quv::form
