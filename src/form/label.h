/*
 * Holds a label's look in private fields that change only through setters. The caption, colour and
 * style setters hand a helper the field, the new value and the property's name, so a direct write
 * to a field would bypass that step. The three styles are stored as numbers; their enum overloads
 * convert with code() and call the numeric setter, so both forms meet the same bounds.
 */
#pragma once
// A text label: caption, colours, transparency, alignment and font.
#include <string>

#include "form/color.h"
#include "form/element.h"
#include "form/styles.h"
#include "form/properties.h"

namespace quv::form {

class Label : public Element {
public:
    explicit Label(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "Label"; }
    bool isGraphical() const override { return true; }

    const std::string& Caption() const noexcept { return caption_; }
    void setCaption(std::string c) { assign(caption_, c, prop::Caption); }
    Color BackColor() const noexcept { return backColor_; }
    void setBackColor(Color c) { assign(backColor_, c, prop::BackColor); }
    Color ForeColor() const noexcept { return foreColor_; }
    void setForeColor(Color c) { assign(foreColor_, c, prop::ForeColor); }
    // BackStyleCode: 0 transparent, 1 opaque.
    int16_t BackStyle() const noexcept { return backStyle_; }
    // Both bounds belong to the range: 0 and 1 fit, 2 does not. They are written as int16_t{} so
    // that they have the type of the field and the argument.
    void setBackStyle(int16_t v) { assignInRange(backStyle_, v, int16_t{0}, int16_t{1}, prop::BackStyle); }
    void setBackStyle(BackStyleCode v) { setBackStyle(code(v)); }
    // AlignmentCode: 0 left, 1 right, 2 centre.
    int16_t Alignment() const noexcept { return alignment_; }
    void setAlignment(int16_t v) { assignInRange(alignment_, v, int16_t{0}, int16_t{2}, prop::Alignment); }
    void setAlignment(AlignmentCode v) { setAlignment(code(v)); }
    // BorderStyleCode: 0 none, 1 fixed single.
    int16_t BorderStyle() const noexcept { return borderStyle_; }
    void setBorderStyle(int16_t v) { assignInRange(borderStyle_, v, int16_t{0}, int16_t{1}, prop::BorderStyle); }
    void setBorderStyle(BorderStyleCode v) { setBorderStyle(code(v)); }
    const std::string& FontName() const noexcept { return font_.name; }
    // Passes the whole font_ and no property name, unlike assign: the helper itself knows which
    // member it changes.
    void setFontName(std::string n) { setFontNameOf(font_, std::move(n)); }
    double FontSize() const noexcept { return font_.size; }
    void setFontSize(double pt) { setFontSizeOf(font_, pt); }
    bool FontBold() const noexcept { return font_.bold; }
    void setFontBold(bool b) { setFontBoldOf(font_, b); }

    void writeProperties(JsonWriter& w) const override;

private:
    std::string caption_;
    Color backColor_ = sysButtonFace;
    Color foreColor_ = sysWindowText;
    // Opaque at first, so backColor_ counts until BackStyle is set to 0.
    int16_t backStyle_ = 1;
    int16_t alignment_ = 0;
    int16_t borderStyle_ = 0;
    Font font_;
};

}  // namespace quv::form
