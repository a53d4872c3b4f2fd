#include "form/line.h"

#include "form/formfailures.h"
#include "support/json.h"

namespace quv::form {

Line::Line(std::string name, Element* parent) : Element(std::move(name), parent) {}

void Line::setPoints(double x1, double y1, double x2, double y2)
{
    setX1(x1);
    setY1(y1);
    setX2(x2);
    setY2(y2);
}

void Line::setBorderWidth(int16_t v)
{
    if (v < 1 || v > 8192) fail(errInvalidProperty);
    assign(borderWidth_, v, "BorderWidth");
}

void Line::writeProperties(JsonWriter& w) const
{
    writeCommon(w, false);
    w.key("X1").value(x1_);
    w.key("Y1").value(y1_);
    w.key("X2").value(x2_);
    w.key("Y2").value(y2_);
    w.key("BorderWidth").value(borderWidth_);
    w.key("BorderColor").value(colorValue(borderColor_));
}

}  // namespace quv::form
