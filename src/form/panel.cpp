#include "form/panel.h"

#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

Panel::Panel(std::string name, PanelKind kind, Element* parent) : Element(std::move(name), parent), kind_(kind)
{
    // A frame draws its border by itself; picture boxes start with one, as designed widgets do.
    if (kind == PanelKind::PictureBox) borderStyle_ = code(BorderStyleCode::FixedSingle);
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

void Panel::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key(prop::BackColor).value(colorValue(backColor_));
    w.key(prop::ForeColor).value(colorValue(foreColor_));
    w.key(prop::BorderStyle).value(borderStyle_);
    w.key(prop::Caption).value(caption_);
}

}  // namespace quv::form
