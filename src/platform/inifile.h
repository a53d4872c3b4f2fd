#pragma once
// Windows-compatible private-profile (INI) reading and writing.
//
// Reading: section and key names match without regard to letter case, the first matching
// section and key win, blanks around a value are dropped and one pair of enclosing double or
// single quotes is removed; a missing section or key yields the caller's default. At most
// bufferSize - 1 characters arrive. Lines end in CR LF, LF or a lone CR. A file is parsed once
// per version (what stat tells, times in nanoseconds, checked at every read), so repeated reads
// cost a stat while an edit made between two reads is seen by the second (see IniReadBatch for
// files edited just now).
//
// Writing replaces the value of an existing key in place or adds the key (at the end of its
// section), the section (at the end of the file) or the file. Every other line keeps its bytes;
// new lines take the file's first line break.
// The file is replaced atomically (temporary file in the same folder, flushed, renamed, mode
// kept; filereplace.h). A file or folder without write permission bits is read-only: the write
// fails and changes nothing. Several writes that belong together go through one ProfileEdit
// (profileedit.h), which replaces the file once for all of them.
//
// Files are single-byte text in the platform codec; names and values are UTF-8 here.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/filereplace.h"

struct stat;

namespace quv::platform {

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t bufferSize, const std::filesystem::path& file);

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::filesystem::path& file);

// The reads of one batch (a whole configuration read): while one is open on this thread, a file
// is checked for a new version at the batch's first read of it only (a stat, and for a file
// whose stamps are too young to be trusted a read and a comparison of its bytes), so a batch
// reads such a file once and sees it as it was at its first read. A write through this engine
// within the batch is seen by the reads after it. Batches nest; the outermost one counts.
class IniReadBatch {
public:
    IniReadBatch();
    // The same for a caller that has just looked at file itself: status is what stat told of
    // it, and the batch's first read of file takes that look for its version instead of one of
    // its own.
    IniReadBatch(const std::filesystem::path& file, const struct ::stat& status);
    ~IniReadBatch();
    IniReadBatch(const IniReadBatch&) = delete;
    IniReadBatch& operator=(const IniReadBatch&) = delete;

private:
    uint64_t outer_;
};

// What stat tells of file: the look the caller of the current batch handed it for file
// (IniReadBatch), when no read or status of the batch took it yet, else a stat of its own.
// False when the file is not there.
bool iniFileStatus(const std::filesystem::path& file, struct ::stat& status);

class Codec;

// The value of key in the first section named section of INI text already read (fileBytes, in
// codec), as a read of the file finds it; nullopt when the section or the key is missing.
// unquote: one pair of enclosing quotes is removed.
std::optional<std::string> iniTextValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                                        const Codec& codec, bool unquote = true);

}  // namespace quv::platform

namespace quv {

// The display's helpers over the engine. File is a Windows or native path (Platform::mapPath).
// Value = the text read with default "¿¿¿" and a 50-character buffer, trimmed and cut at NUL;
// false exactly when Value equals "¿¿¿".
bool ReadIniString(const std::string& File, const std::string& Section, const std::string& Key, std::string& Value);
// The same on a file already mapped to a native path, for readers of many values of one file:
// the mapping matches every folder of the path against the disk, which costs more than the read.
bool ReadIniStringAt(const std::filesystem::path& NativeFile, const std::string& Section, const std::string& Key,
                     std::string& Value);
// Both readings of one value from one lookup: Value exactly as above, Whole the same text
// without the buffer's limit (trimmed and cut at NUL as well), for those that show or keep a
// value as the file has it.
bool ReadIniString(const std::string& File, const std::string& Section, const std::string& Key, std::string& Value,
                   std::string& Whole);
bool ReadIniStringAt(const std::filesystem::path& NativeFile, const std::string& Section, const std::string& Key,
                     std::string& Value, std::string& Whole);
bool WriteIniString(const std::string& File, const std::string& Section, const std::string& Key, const std::string& Value);

// The missing-value marker: three characters of code 191, in UTF-8.
inline constexpr std::string_view kMissingValue = "\xC2\xBF\xC2\xBF\xC2\xBF";

}  // namespace quv
