/*
 * Moves a line's end points and writes them, with its border, as JSON.
 */
#include "form/line.h"

#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

Line::Line(std::string name, Element* parent) : Element(std::move(name), parent) {}

// Four separate changes, not one: going from (0, 0)-(10, 10) to (5, 5)-(20, 20) passes through (5,
// 0)-(10, 10).
void Line::setPoints(double x1, double y1, double x2, double y2)
{
    setX1(x1);
    setY1(y1);
    setX2(x2);
    setY2(y2);
}

void Line::writeProperties(JsonWriter& w) const
{
    writeCommon(w, false);
    w.key(prop::X1).value(x1_);
    w.key(prop::Y1).value(y1_);
    w.key(prop::X2).value(x2_);
    w.key(prop::Y2).value(y2_);
    w.key(prop::BorderWidth).value(borderWidth_);
    w.key(prop::BorderColor).value(colorValue(borderColor_));
}

}  // namespace quv::form
