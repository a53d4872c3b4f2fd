#include "form/label.h"

#include "form/formfailures.h"
#include "support/json.h"

namespace quv::form {

Label::Label(std::string name, Element* parent) : Element(std::move(name), parent) {}

void Label::setBackStyle(int16_t v)
{
    if (v < 0 || v > 1) fail(errInvalidProperty);
    assign(backStyle_, v, "BackStyle");
}

void Label::setAlignment(int16_t v)
{
    if (v < 0 || v > 2) fail(errInvalidProperty);
    assign(alignment_, v, "Alignment");
}

void Label::setBorderStyle(int16_t v)
{
    if (v < 0 || v > 1) fail(errInvalidProperty);
    assign(borderStyle_, v, "BorderStyle");
}

void Label::setFontSize(double pt)
{
    if (!(pt > 0)) fail(errInvalidProperty);
    assign(fontSize_, pt, "FontSize");
}

void Label::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key("Caption").value(caption_);
    w.key("BackColor").value(colorValue(backColor_));
    w.key("ForeColor").value(colorValue(foreColor_));
    w.key("BackStyle").value(backStyle_);
    w.key("Alignment").value(alignment_);
    w.key("BorderStyle").value(borderStyle_);
    w.key("FontName").value(fontName_);
    w.key("FontSize").value(fontSize_);
    w.key("FontBold").value(fontBold_);
}

}  // namespace quv::form
