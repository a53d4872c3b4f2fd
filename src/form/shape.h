#pragma once
// A filled or outlined figure: rectangle, square, oval, circle or a rounded variant.
#include <string>

#include "form/color.h"
#include "form/element.h"
#include "form/styles.h"
#include "form/properties.h"

namespace quv::form {

enum class ShapeKind : int16_t { Rectangle = 0, Square = 1, Oval = 2, Circle = 3, RoundedRectangle = 4, RoundedSquare = 5 };

class Shape : public Element {
public:
    explicit Shape(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "Shape"; }
    bool isGraphical() const override { return true; }

    ShapeKind shape() const noexcept { return shape_; }
    void setShape(ShapeKind k) { assign(shape_, k, prop::Shape); }
    // The inside is painted with BackColor when BackStyle is opaque, then with FillColor in the
    // pattern of FillStyle (0 solid, 1 transparent).
    Color BackColor() const noexcept { return backColor_; }
    void setBackColor(Color c) { assign(backColor_, c, prop::BackColor); }
    // BackStyleCode: 0 transparent, 1 opaque.
    int16_t BackStyle() const noexcept { return backStyle_; }
    void setBackStyle(int16_t v) { assignInRange(backStyle_, v, int16_t{0}, int16_t{1}, prop::BackStyle); }
    void setBackStyle(BackStyleCode v) { setBackStyle(code(v)); }
    Color FillColor() const noexcept { return fillColor_; }
    // FillStyleCode: 0 solid, 1 transparent.
    int16_t FillStyle() const noexcept { return fillStyle_; }
    void setFillStyle(int16_t v) { assignInRange(fillStyle_, v, int16_t{0}, int16_t{1}, prop::FillStyle); }
    void setFillStyle(FillStyleCode v) { setFillStyle(code(v)); }
    Color BorderColor() const noexcept { return borderColor_; }
    void setBorderColor(Color c) { assign(borderColor_, c, prop::BorderColor); }
    // BorderStyleCode: 0 transparent (no outline), 1 solid.
    int16_t BorderStyle() const noexcept { return borderStyle_; }
    void setBorderStyle(int16_t v) { assignInRange(borderStyle_, v, int16_t{0}, int16_t{1}, prop::BorderStyle); }
    void setBorderStyle(BorderStyleCode v) { setBorderStyle(code(v)); }
    // In pixels, 1 to 8192.
    int16_t BorderWidth() const noexcept { return borderWidth_; }
    void setBorderWidth(int16_t v) { assignInRange(borderWidth_, v, int16_t{1}, int16_t{8192}, prop::BorderWidth); }

    void writeProperties(JsonWriter& w) const override;

private:
    ShapeKind shape_ = ShapeKind::Rectangle;
    Color backColor_ = sysWindowBackground;
    int16_t backStyle_ = 0;
    Color fillColor_ = 0;
    int16_t fillStyle_ = 1;
    Color borderColor_ = sysWindowText;
    int16_t borderStyle_ = 1;
    int16_t borderWidth_ = 1;
};

}  // namespace quv::form
