#pragma once
// The INI engine on file contents already in memory: the lookup, for readers that must not
// depend on the installed platform (the platform settings are read before there is one), and
// the rules of one write, which ProfileEdit applies in turn before it replaces the file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codec.h"

// The inside of the platform layer: not part of the shared libraries' interface.
#pragma GCC visibility push(hidden)
namespace quv::platform::detail {

// The value of key in the first section named section, trimmed of blanks and (when unquote)
// with one pair of enclosing quotes removed; nullopt when the section or the key is missing.
std::optional<std::string> profileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                                        const Codec& codec, bool unquote = true);

// Whether section/key = value can be written back faithfully: names not empty, no line break
// anywhere, a key without '=' that does not start like a header or a comment. Names trimmed.
bool writableEntry(std::string_view section, std::string_view key, std::string_view value);
// fileBytes with key = value written into section: the key's value replaced in its line, or
// the key added after the last non-blank line of its section, or the section added at the end.
// Every other byte stays; new lines take the file's first line break. Names trimmed.
std::string withEntry(std::string_view fileBytes, const std::string& section, const std::string& key,
                      const std::string& value, const Codec& codec);
// Whether withEntry would find key in section (and replace its value rather than add it).
bool hasEntry(std::string_view fileBytes, std::string_view section, std::string_view key, const Codec& codec);
// What GetPrivateProfileString reads, before the caller's buffer cuts it.
std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          const std::filesystem::path& file);
// Drops the parsed files kept for reading; after a write, the next read parses afresh.
void forgetProfiles();

}  // namespace quv::platform::detail
#pragma GCC visibility pop
