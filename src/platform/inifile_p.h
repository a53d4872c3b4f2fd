#pragma once
// The INI engine on file contents already in memory: the lookup, for readers that must not
// depend on the installed platform (the platform settings are read before there is one), and
// the rules of one write, which ProfileEdit applies in turn before it replaces the file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codec.h"

struct stat;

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
// A file's text split into lines once, with an index of its sections and their keys, to which
// any number of writes are applied in turn, each by the rules of one write (inifile.h): the
// key's value replaced in its line, or the key added after the last non-blank line of its
// section, or the section added at the end of the file; every other byte stays, new lines take
// the file's first line break. text() gives exactly what the writes would give applied one
// after the other, each to the text the one before it left, at the cost of one split.
// Names are given trimmed; the text viewed must outlive the object.
class ProfileText {
public:
    ProfileText(std::string_view fileBytes, const Codec& codec);
    ~ProfileText();
    ProfileText(const ProfileText&) = delete;
    ProfileText& operator=(const ProfileText&) = delete;

    // Whether a write of key into section would find the key (and replace its value).
    bool has(std::string_view section, std::string_view key) const;
    // section/key = value; writableEntry(section, key, value) must hold.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Whether any write was applied (its bytes may still be the old ones).
    bool edited() const noexcept;
    std::string text() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};
// What GetPrivateProfileString reads, before the caller's buffer cuts it.
std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          const std::filesystem::path& file);
// The reader's parse of a file.
struct Profile;
// The parse the reader keeps of file for exactly the version status tells (what a stat of it
// tells now), when that version is old enough to be trusted without reading the file again
// (inifile.h); nullptr otherwise.
std::shared_ptr<const Profile> keptProfile(const std::filesystem::path& file, const Codec& codec,
                                           const struct ::stat& status);
// Whether a write of key into section would find the key in the file parsed. Names trimmed.
bool profileHas(const Profile& profile, std::string_view section, std::string_view key);
// Drops the parsed files kept for reading; after a write, the next read parses afresh.
void forgetProfiles();

}  // namespace quv::platform::detail
#pragma GCC visibility pop
