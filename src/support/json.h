#pragma once
// A small JSON writer for the one-object-per-line output of quvdiag-cli and the form dump: members
// in the order written, no blanks; its bytes are fixed (docs/cli.md, "JSON output"). Strings and
// literals are written by nlohmann-json, which this header leaves out so that users of the
// installed headers need not have it.
#include <cstdint>
#include <string>
#include <string_view>

namespace quv {

// Escapes s (UTF-8) as a JSON string literal, quotes included.
std::string jsonString(std::string_view s);

// Builds one object or array by appending members; call the matching close.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view k);
    JsonWriter& value(std::string_view s);
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
    JsonWriter& value(int64_t n);
    JsonWriter& value(int32_t n) { return value(static_cast<int64_t>(n)); }
    JsonWriter& value(int16_t n) { return value(static_cast<int64_t>(n)); }
    JsonWriter& value(uint8_t n) { return value(static_cast<int64_t>(n)); }
    JsonWriter& value(double d);
    JsonWriter& value(bool b);
    JsonWriter& null();
    // Inserts already formatted JSON.
    JsonWriter& raw(std::string_view json);

    const std::string& str() const noexcept { return out_; }

private:
    void separate();
    std::string out_;
    bool needComma_ = false;
};

}  // namespace quv
