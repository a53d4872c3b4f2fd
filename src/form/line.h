#pragma once
// A straight line from (X1, Y1) to (X2, Y2), in twips of its container. Lines have no box: the
// inherited Left/Top/Width/Height are not used.
#include <string>

#include "form/color.h"
#include "form/element.h"
#include "form/properties.h"

namespace quv::form {

class Line : public Element {
public:
    explicit Line(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "Line"; }
    bool isGraphical() const override { return true; }

    double X1() const noexcept { return x1_; }
    double Y1() const noexcept { return y1_; }
    double X2() const noexcept { return x2_; }
    double Y2() const noexcept { return y2_; }
    void setX1(double v) { assign(x1_, v, prop::X1); }
    void setY1(double v) { assign(y1_, v, prop::Y1); }
    void setX2(double v) { assign(x2_, v, prop::X2); }
    void setY2(double v) { assign(y2_, v, prop::Y2); }
    void setPoints(double x1, double y1, double x2, double y2);
    // In pixels, 1 to 8192.
    int16_t BorderWidth() const noexcept { return borderWidth_; }
    void setBorderWidth(int16_t v) { assignInRange(borderWidth_, v, int16_t{1}, int16_t{8192}, prop::BorderWidth); }
    Color BorderColor() const noexcept { return borderColor_; }
    void setBorderColor(Color c) { assign(borderColor_, c, prop::BorderColor); }

    void writeProperties(JsonWriter& w) const override;

private:
    double x1_ = 0;
    double y1_ = 0;
    double x2_ = 0;
    double y2_ = 0;
    int16_t borderWidth_ = 1;
    Color borderColor_ = sysWindowText;
};

}  // namespace quv::form
