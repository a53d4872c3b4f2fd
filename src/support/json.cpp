#include "support/json.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace quv {

namespace {

using Json = nlohmann::json;

// A text that is not UTF-8 (a name or path typed into a script) keeps its bytes: readers get
// what was typed, neither replaced nor dropped. The library refuses such a text, so it escapes
// the runs of bytes below 0x80 between them; a byte from 0x80 up is never escaped and is copied.
void appendNotUtf8(std::string& out, std::string_view s)
{
    out += '"';
    while (!s.empty()) {
        std::size_t n = 0;
        while (n < s.size() && static_cast<unsigned char>(s[n]) >= 0x80) ++n;
        out.append(s.substr(0, n));
        s.remove_prefix(n);
        n = 0;
        while (n < s.size() && static_cast<unsigned char>(s[n]) < 0x80) ++n;
        if (n > 0) {
            const std::string escaped = Json(std::string(s.substr(0, n))).dump();
            out.append(escaped, 1, escaped.size() - 2);
        }
        s.remove_prefix(n);
    }
    out += '"';
}

void appendString(std::string& out, std::string_view s)
{
    // The library's escapes: \" \\ \b \f \n \r \t, \u00xx (lower case) for the other control
    // characters, everything else (DEL, '/', U+2028, all of UTF-8) as it is.
    try {
        out += Json(std::string(s)).dump();
    } catch (const Json::type_error&) {
        appendNotUtf8(out, s);
    }
}

}  // namespace

std::string jsonString(std::string_view s)
{
    std::string r;
    appendString(r, s);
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
    appendString(out_, k);
    out_ += ':';
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) { separate(); appendString(out_, s); return *this; }
JsonWriter& JsonWriter::value(int64_t n) { separate(); out_ += Json(n).dump(); return *this; }
JsonWriter& JsonWriter::value(bool b) { separate(); out_ += Json(b).dump(); return *this; }
JsonWriter& JsonWriter::null() { separate(); out_ += Json(nullptr).dump(); return *this; }
JsonWriter& JsonWriter::raw(std::string_view json) { separate(); out_ += json; return *this; }

JsonWriter& JsonWriter::value(double d)
{
    // Non-finite numbers have no JSON form: null. Whole numbers below 10^15 are integers
    // ("Left":120, where the library writes 120.0); others have 15 significant digits (1/3 is
    // 0.333333333333333), where the library writes its 17-digit round-trip form and offers no
    // other.
    if (!std::isfinite(d)) return null();
    if (d == std::floor(d) && std::fabs(d) < 1e15) return value(static_cast<int64_t>(d));
    separate();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    out_ += buf;
    return *this;
}

}  // namespace quv
