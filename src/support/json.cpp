#include "support/json.h"

#include <cmath>
#include <cstdio>

namespace quv {

std::string jsonString(std::string_view s)
{
    std::string r = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        case '\b': r += "\\b"; break;
        case '\f': r += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                r += buf;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    r += '"';
    return r;
}

void JsonWriter::separate()
{
    if (needComma_) out_ += ',';
    needComma_ = true;
}

JsonWriter& JsonWriter::beginObject() { separate(); out_ += '{'; needComma_ = false; return *this; }
JsonWriter& JsonWriter::endObject() { out_ += '}'; needComma_ = true; return *this; }
JsonWriter& JsonWriter::beginArray() { separate(); out_ += '['; needComma_ = false; return *this; }
JsonWriter& JsonWriter::endArray() { out_ += ']'; needComma_ = true; return *this; }

JsonWriter& JsonWriter::key(std::string_view k)
{
    separate();
    out_ += jsonString(k);
    out_ += ':';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) { separate(); out_ += jsonString(s); return *this; }
JsonWriter& JsonWriter::value(int64_t n) { separate(); out_ += std::to_string(n); return *this; }
JsonWriter& JsonWriter::value(bool b) { separate(); out_ += b ? "true" : "false"; return *this; }
JsonWriter& JsonWriter::null() { separate(); out_ += "null"; return *this; }
JsonWriter& JsonWriter::raw(std::string_view json) { separate(); out_ += json; return *this; }

JsonWriter& JsonWriter::value(double d)
{
    separate();
    if (!std::isfinite(d)) { out_ += "null"; return *this; }
    if (d == std::floor(d) && std::fabs(d) < 1e15) { out_ += std::to_string(static_cast<int64_t>(d)); return *this; }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    out_ += buf;
    return *this;
}

}  // namespace quv
