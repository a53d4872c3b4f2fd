/*
 * Builds a label and writes its state as JSON: the members common to widgets first, then the
 * label's own, each under the name its setter passes on.
 */
#include "form/label.h"

#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

Label::Label(std::string name, Element* parent) : Element(std::move(name), parent) {}

void Label::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key(prop::Caption).value(caption_);
    w.key(prop::BackColor).value(colorValue(backColor_));
    w.key(prop::ForeColor).value(colorValue(foreColor_));
    w.key(prop::BackStyle).value(backStyle_);
    w.key(prop::Alignment).value(alignment_);
    w.key(prop::BorderStyle).value(borderStyle_);
    writeFont(w, font_);
}

}  // namespace quv::form
