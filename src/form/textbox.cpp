#include "form/textbox.h"

#include "support/json.h"

namespace quv::form {

TextBox::TextBox(std::string name, Element* parent) : Element(std::move(name), parent) { setTabStop(true); }

void TextBox::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key("Text").value(text_);
    w.key("MultiLine").value(multiLine_);
    w.key("Locked").value(locked_);
    w.key("BackColor").value(colorValue(backColor_));
    w.key("ForeColor").value(colorValue(foreColor_));
}

}  // namespace quv::form
