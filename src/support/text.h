#pragma once
// Text helpers. Texts are UTF-8 inside; letter case is folded for ASCII letters only.
#include <cstddef>
#include <string>
#include <string_view>

namespace quv {

// Text up to, not including, its first NUL character; Text itself when it has none.
std::string CutAtNul(std::string_view text);

// Replaces every occurrence of find, searching again from the start after each replacement.
// Returns text unchanged when find is empty or when repl itself contains find.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view repl);

// Replaces the first occurrence of find when text and find are not empty.
void ReplaceFirst(std::string& text, std::string_view find, std::string_view repl);

std::string toUpperAscii(std::string_view s);
std::string toLowerAscii(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept;
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) noexcept;

// Blanks are spaces and tabs: INI files written by hand carry both.
std::string_view trimBlanks(std::string_view s) noexcept;

// Number of characters (code points) in a UTF-8 text, and its first n characters.
std::size_t utf8Length(std::string_view s) noexcept;
std::string utf8Left(std::string_view s, std::size_t n);

// Whether s is well-formed UTF-8: no stray continuation bytes, cut sequences, overlong forms,
// surrogates or code points above U+10FFFF.
bool isUtf8(std::string_view s) noexcept;
// s with each byte that is not part of a well-formed sequence replaced by U+FFFD: texts from
// files of the installation go out in protocols that require UTF-8.
std::string utf8Repaired(std::string_view s);

}  // namespace quv
