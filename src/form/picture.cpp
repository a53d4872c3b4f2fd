#include "form/picture.h"

#include "support/json.h"

namespace quv::form {

Picture::Picture(std::string name, Element* parent) : Element(std::move(name), parent) {}

void Picture::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key("Picture").value(source_);
    w.key("Stretch").value(stretch_);
}

}  // namespace quv::form
