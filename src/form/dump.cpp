/*
 * Flattens a form's widget tree into one JSON object by walking down from the root, then adds the
 * focus. Each widget writes its own properties, so a new kind needs no change here.
 */
#include "form/dump.h"

#include "form/element.h"
#include "form/form.h"
#include "support/json.h"

namespace quv::form {

namespace {

void writeTree(JsonWriter& w, const Element& e)
{
    w.key(e.qualifiedName()).beginObject();
    e.writeProperties(w);
    w.endObject();
    // The widget's object is closed first, so its contents become further members beside it, not
    // nested ones.
    for (const Element* c : e.paintOrder()) writeTree(w, *c);
}

}  // namespace

void writeDump(JsonWriter& w, const Form& form)
{
    w.beginObject();
    w.key("dump").beginObject();
    writeTree(w, form.root());
    w.endObject();
    w.key("focus");
    if (form.focused()) w.value(form.focused()->qualifiedName());
    else w.null();
    w.endObject();
}

std::string dumpForm(const Form& form)
{
    JsonWriter w;
    writeDump(w, form);
    return w.str();
}

std::string dumpElement(const Element& e)
{
    JsonWriter w;
    w.beginObject();
    e.writeProperties(w);
    w.endObject();
    return w.str();
}

}  // namespace quv::form
