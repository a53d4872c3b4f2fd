#pragma once
// Single-byte text codecs for the files of an installation. Inside, text is UTF-8.
#include <string>
#include <string_view>

namespace quv::platform {

class Codec {
public:
    // Known names (case-insensitive): "windows-1252" (alias "cp1252"), "iso-8859-1" (alias
    // "latin1"), "iso-8859-15", "utf-8". Anything else fails with 5.
    static Codec byName(std::string_view name);

    std::string toUtf8(std::string_view bytes) const;
    // The same, handing bytes on without a copy when they need no conversion (ASCII).
    std::string intoUtf8(std::string&& bytes) const;
    // Characters the codec cannot hold become "?".
    std::string fromUtf8(std::string_view utf8) const;
    const std::string& name() const noexcept { return name_; }

private:
    enum class Kind { Cp1252, Latin1, Latin9, Utf8 };
    Codec(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    Kind kind_;
    std::string name_;
};

}  // namespace quv::platform
