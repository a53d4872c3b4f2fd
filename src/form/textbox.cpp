/*
 * Puts a new text box into the tab order and dumps it as JSON: common properties first, then text,
 * flags and colours, with the font last.
 */
#include "form/textbox.h"
#include "form/properties.h"

#include "support/json.h"

namespace quv::form {

TextBox::TextBox(std::string name, Element* parent) : Element(std::move(name), parent) { setTabStop(true); }

void TextBox::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key(prop::Text).value(text_);
    w.key(prop::MultiLine).value(multiLine_);
    w.key(prop::Locked).value(locked_);
    w.key(prop::BackColor).value(colorValue(backColor_));
    w.key(prop::ForeColor).value(colorValue(foreColor_));
    writeFont(w, font_);
}

}  // namespace quv::form
