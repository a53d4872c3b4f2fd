/*
 * One class serves three kinds of container, told apart by kind_, which the constructor sets and
 * no setter changes. The kind decides the text of kind(), whether the panel can take the focus and
 * which border it starts with. Colours, border and caption are stored alike for all three, and
 * their setters pass the property's name along with the new value.
 */
#pragma once
// A container: the control itself, a picture box or a frame. Colours, border and caption.
#include <string>

#include "form/color.h"
#include "form/element.h"
#include "form/styles.h"
#include "form/properties.h"

namespace quv::form {

enum class PanelKind { UserControl, PictureBox, Frame };

class Panel : public Element {
public:
    Panel(std::string name, PanelKind kind, Element* parent = nullptr);

    std::string_view kind() const override;
    PanelKind panelKind() const noexcept { return kind_; }
    bool canTakeFocus() const override { return kind_ != PanelKind::Frame; }

    Color BackColor() const noexcept { return backColor_; }
    void setBackColor(Color c) { assign(backColor_, c, prop::BackColor); }
    Color ForeColor() const noexcept { return foreColor_; }
    void setForeColor(Color c) { assign(foreColor_, c, prop::ForeColor); }
    // BorderStyleCode: 0 none, 1 fixed single.
    int16_t BorderStyle() const noexcept { return borderStyle_; }
    void setBorderStyle(int16_t v) { assignInRange(borderStyle_, v, int16_t{0}, int16_t{1}, prop::BorderStyle); }
    void setBorderStyle(BorderStyleCode v) { setBorderStyle(code(v)); }
    const std::string& Caption() const noexcept { return caption_; }
    void setCaption(std::string c) { assign(caption_, c, prop::Caption); }

    void writeProperties(JsonWriter& w) const override;

private:
    PanelKind kind_;
    Color backColor_ = sysButtonFace;
    Color foreColor_ = sysWindowText;
    // Stays 0 for a user control or a frame; the constructor raises it to fixed single for a
    // picture box.
    int16_t borderStyle_ = 0;
    std::string caption_;
};

}  // namespace quv::form
