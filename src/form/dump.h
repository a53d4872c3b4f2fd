#pragma once
// The form dump: every widget of a form by its qualified name with all its properties, and the
// widget holding the focus. {"dump":{NAME:{PROPERTY:VALUE,...},...},"focus":NAME or null}.
// Widgets appear in the order of the widget tree (container first, then its contents in the
// order they were placed), which is stable for a given sequence of operations.
#include <string>

namespace quv {
class JsonWriter;
}

namespace quv::form {

class Element;
class Form;

std::string dumpForm(const Form& form);
// Writes the dump object into w (for callers that embed it in a larger reply).
void writeDump(JsonWriter& w, const Form& form);
// The properties of one widget as a JSON object.
std::string dumpElement(const Element& e);

}  // namespace quv::form
