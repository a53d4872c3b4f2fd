#include "platform/codec.h"

#include <algorithm>
#include <array>

#include "platform/unicode_p.h"
#include "support/failure.h"
#include "support/text.h"

namespace quv::platform {
using detail::appendUtf8;
using detail::decodeUtf8;
using detail::kInvalid;
using detail::kReplacement;

namespace {

// windows-1252 at 0x80..0x9F. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the control characters of the same number, as Windows itself converts
// them, so that every byte of a file survives a read and a write.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// iso-8859-15 differs from iso-8859-1 in eight places.
struct Latin9Change {
    unsigned char byte;
    char16_t code;
};
constexpr std::array<Latin9Change, 8> kLatin9 = {{
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
}};

char32_t cp1252Char(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80u] : b; }

char32_t latin9Char(unsigned char b)
{
    for (const auto& c : kLatin9)
        if (c.byte == b) return c.code;
    return b;
}

// The byte for code point c, or -1 when the codec has none.
int cp1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

int latin9Byte(char32_t c)
{
    for (const auto& l : kLatin9) {
        if (l.code == c) return l.byte;
        if (l.byte == c) return -1;  // the Latin-1 character that this place no longer holds
    }
    return c <= 0xFF ? static_cast<int>(c) : -1;
}

}  // namespace

Codec Codec::byName(std::string_view name)
{
    const std::string n = toLowerAscii(trimBlanks(name));
    if (n == "windows-1252" || n == "cp1252") return Codec(Kind::Cp1252, "windows-1252");
    if (n == "iso-8859-1" || n == "latin1") return Codec(Kind::Latin1, "iso-8859-1");
    if (n == "iso-8859-15" || n == "latin9") return Codec(Kind::Latin9, "iso-8859-15");
    if (n == "utf-8" || n == "utf8") return Codec(Kind::Utf8, "utf-8");
    throw Failure(errInvalidCall, "Unknown text codec \"" + std::string(name) +
                                      "\" (known: windows-1252, iso-8859-1, iso-8859-15, utf-8)");
}

namespace {

bool ascii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string Codec::intoUtf8(std::string&& bytes) const
{
    if (ascii(bytes)) return std::move(bytes);
    return toUtf8(std::string_view(bytes));
}

std::string Codec::toUtf8(std::string_view bytes) const
{
    // Every codec here keeps ASCII as it is, and installation files are mostly nothing else.
    if (ascii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    if (kind_ == Kind::Utf8) {
        // Malformed input must not travel on as malformed UTF-8.
        for (std::size_t pos = 0; pos < bytes.size();) {
            const char32_t c = decodeUtf8(bytes, pos);
            appendUtf8(out, c == kInvalid ? kReplacement : c);
        }
        return out;
    }
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        switch (kind_) {
        case Kind::Cp1252: appendUtf8(out, cp1252Char(b)); break;
        case Kind::Latin9: appendUtf8(out, latin9Char(b)); break;
        default: appendUtf8(out, b); break;
        }
    }
    return out;
}

std::string Codec::fromUtf8(std::string_view utf8) const
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = decodeUtf8(utf8, pos);
        if (c == kInvalid) {
            out += '?';
            continue;
        }
        int b = -1;
        switch (kind_) {
        case Kind::Utf8: out.append(utf8.substr(start, pos - start)); continue;
        case Kind::Cp1252: b = cp1252Byte(c); break;
        case Kind::Latin9: b = latin9Byte(c); break;
        case Kind::Latin1: b = c <= 0xFF ? static_cast<int>(c) : -1; break;
        }
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

}  // namespace quv::platform
