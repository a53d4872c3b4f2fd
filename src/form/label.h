#pragma once
// A text label: caption, colours, transparency, alignment and font.
#include <string>

#include "form/color.h"
#include "form/element.h"

namespace quv::form {

class Label : public Element {
public:
    explicit Label(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "Label"; }

    const std::string& Caption() const noexcept { return caption_; }
    void setCaption(std::string c) { assign(caption_, c, "Caption"); }
    Color BackColor() const noexcept { return backColor_; }
    void setBackColor(Color c) { assign(backColor_, c, "BackColor"); }
    Color ForeColor() const noexcept { return foreColor_; }
    void setForeColor(Color c) { assign(foreColor_, c, "ForeColor"); }
    // 0 transparent, 1 opaque.
    int16_t BackStyle() const noexcept { return backStyle_; }
    void setBackStyle(int16_t v);
    // 0 left, 1 right, 2 centre.
    int16_t Alignment() const noexcept { return alignment_; }
    void setAlignment(int16_t v);
    // 0 none, 1 fixed single.
    int16_t BorderStyle() const noexcept { return borderStyle_; }
    void setBorderStyle(int16_t v);
    const std::string& FontName() const noexcept { return fontName_; }
    void setFontName(std::string n) { assign(fontName_, n, "FontName"); }
    double FontSize() const noexcept { return fontSize_; }
    void setFontSize(double pt);
    bool FontBold() const noexcept { return fontBold_; }
    void setFontBold(bool b) { assign(fontBold_, b, "FontBold"); }

    void writeProperties(JsonWriter& w) const override;

private:
    std::string caption_;
    Color backColor_ = sysButtonFace;
    Color foreColor_ = sysWindowText;
    int16_t backStyle_ = 1;
    int16_t alignment_ = 0;
    int16_t borderStyle_ = 0;
    std::string fontName_ = "Arial";
    double fontSize_ = 8.25;
    bool fontBold_ = false;
};

}  // namespace quv::form
