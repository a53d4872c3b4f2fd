#include "form/panel.h"

#include "form/formfailures.h"
#include "support/json.h"

namespace quv::form {

Panel::Panel(std::string name, PanelKind kind, Element* parent) : Element(std::move(name), parent), kind_(kind)
{
    // A frame draws its border by itself; picture boxes start with one, as designed widgets do.
    if (kind == PanelKind::PictureBox) borderStyle_ = 1;
}

std::string_view Panel::kind() const
{
    switch (kind_) {
    case PanelKind::UserControl: return "UserControl";
    case PanelKind::PictureBox: return "PictureBox";
    case PanelKind::Frame: return "Frame";
    }
    return "Panel";
}

void Panel::setBorderStyle(int16_t v)
{
    if (v < 0 || v > 1) fail(errInvalidProperty);
    assign(borderStyle_, v, "BorderStyle");
}

void Panel::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key("BackColor").value(colorValue(backColor_));
    w.key("ForeColor").value(colorValue(foreColor_));
    w.key("BorderStyle").value(borderStyle_);
    w.key("Caption").value(caption_);
}

}  // namespace quv::form
