#include "support/text.h"

namespace quv {

std::string CutAtNul(std::string_view text)
{
    const auto p = text.find('\0');
    return std::string(p == std::string_view::npos ? text : text.substr(0, p));
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view repl)
{
    std::string out(text);
    // A replacement containing find would put back what was just replaced, so the text is returned
    // as it came.
    if (find.empty() || repl.find(find) != std::string_view::npos) return out;
    // Searching from the start again after each replacement can meet an occurrence that the
    // replacement itself formed with its neighbours; when that keeps growing the text it would
    // never end, so the number of replacements is bounded.
    const std::size_t limit = (text.size() + 1) * (text.size() + 1);
    // Removing "ab" from "aabb" takes two passes: the first leaves "ab", which the next search
    // finds. The limit for these 4 characters is 25.
    for (std::size_t done = 0; done < limit; ++done) {
        const auto p = out.find(find);
        if (p == std::string::npos) break;
        out.replace(p, find.size(), repl);
    }
    return out;
}

void ReplaceFirst(std::string& text, std::string_view find, std::string_view repl)
{
    if (text.empty() || find.empty()) return;
    const auto p = text.find(find);
    if (p != std::string::npos) text.replace(p, find.size(), repl);
}

// Bytes from 0x80 up fall outside both ranges, so multi-byte characters pass through unchanged.
static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string toUpperAscii(std::string_view s)
{
    std::string r(s);
    for (auto& c : r) c = upper(c);
    return r;
}

std::string toLowerAscii(std::string_view s)
{
    std::string r(s);
    for (auto& c : r) c = lower(c);
    return r;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) noexcept
{
    // The size test comes first so that substr yields a full-length prefix; an empty prefix
    // matches every text.
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

std::string_view trimBlanks(std::string_view s) noexcept
{
    // A loop of its own: find_first_not_of asks memchr for every character, and the INI reader
    // trims every name and value it reads.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t first = 0;
    std::size_t end = s.size();
    while (first < end && blank(s[first])) ++first;
    while (end > first && blank(s[end - 1])) --end;
    return s.substr(first, end - first);
}

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
static bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t utf8Length(std::string_view s) noexcept
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!continuation(c)) ++n;
    return n;
}

std::string utf8Left(std::string_view s, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!continuation(static_cast<unsigned char>(s[i]))) {
            // Cutting where the next character starts never splits one: for "aéb" and n = 2 the
            // cut is at byte 3, after both bytes of "é".
            if (count == n) return std::string(s.substr(0, i));
            ++count;
        }
    }
    return std::string(s);
}

// The length of the well-formed sequence that starts at s[i]; 0 when none does. The second
// byte's range excludes overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
static std::size_t utf8SequenceAt(std::string_view s, std::size_t i) noexcept
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - i < n || at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (!continuation(at(i + k))) return 0;
    return n;
}

bool isUtf8(std::string_view s) noexcept
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8Repaired(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceAt(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace quv
