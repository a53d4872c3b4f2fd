/*
 * Writes a picture's source as the string it was set to, not image data, followed by the stretch
 * flag.
 */
#include "form/picture.h"
#include "form/properties.h"

#include "support/json.h"

namespace quv::form {

Picture::Picture(std::string name, Element* parent) : Element(std::move(name), parent) {}

void Picture::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key(prop::Picture).value(source_);
    w.key(prop::Stretch).value(stretch_);
}

}  // namespace quv::form
