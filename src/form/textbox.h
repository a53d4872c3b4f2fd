/*
 * Holds the text, mode flags, colours and font of a text box. Plain setters hand the field, the
 * new value and the property's name to assign, while the font setters go through helpers that take
 * the whole font. No setter consults another field, so properties can be set in any order.
 */
#pragma once
// A text box: text, single or multiple lines, optionally read-only.
#include <string>

#include "form/color.h"
#include "form/element.h"
#include "form/properties.h"

namespace quv::form {

class TextBox : public Element {
public:
    explicit TextBox(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "TextBox"; }
    bool canTakeFocus() const override { return true; }

    const std::string& Text() const noexcept { return text_; }
    // Does not look at Locked or MultiLine: text with line breaks is handed over as given, even
    // for a single-line box.
    void setText(std::string t) { assign(text_, t, prop::Text); }
    bool MultiLine() const noexcept { return multiLine_; }
    void setMultiLine(bool b) { assign(multiLine_, b, prop::MultiLine); }
    // Read-only for the user; code still writes Text.
    bool Locked() const noexcept { return locked_; }
    void setLocked(bool b) { assign(locked_, b, prop::Locked); }
    Color BackColor() const noexcept { return backColor_; }
    void setBackColor(Color c) { assign(backColor_, c, prop::BackColor); }
    Color ForeColor() const noexcept { return foreColor_; }
    void setForeColor(Color c) { assign(foreColor_, c, prop::ForeColor); }
    // The font of the text (default Arial 8.25 pt, as labels).
    const std::string& FontName() const noexcept { return font_.name; }
    void setFontName(std::string n) { setFontNameOf(font_, std::move(n)); }
    double FontSize() const noexcept { return font_.size; }
    void setFontSize(double pt) { setFontSizeOf(font_, pt); }
    bool FontBold() const noexcept { return font_.bold; }
    void setFontBold(bool b) { setFontBoldOf(font_, b); }

    void writeProperties(JsonWriter& w) const override;

private:
    std::string text_;
    bool multiLine_ = false;
    bool locked_ = false;
    Color backColor_ = sysWindowBackground;
    Color foreColor_ = sysWindowText;
    // Starts with the defaults of Font; the setters above change name, size and bold one at a
    // time.
    Font font_;
};

}  // namespace quv::form
