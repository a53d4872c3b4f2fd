#pragma once
// Several writes to one private-profile (INI) file, put in place by a single replacement.
//
// Each write follows the engine's rules for one value (inifile.h): it replaces the value of an
// existing key in place, or adds the key at the end of its section, the section at the end of
// the file, or the file; every other line keeps its bytes, new lines take the file's first line
// break. commit applies the writes in the order given to the file as it is at that moment and
// replaces it once (filereplace.h): a reader, or a crash, sees the file with none of the writes
// or with all of them.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quv::platform {

class ProfileEdit {
public:
    // file is a native path; a symbolic link is followed, so the file it names is replaced.
    explicit ProfileEdit(std::filesystem::path file);
    ~ProfileEdit();
    ProfileEdit(const ProfileEdit&) = delete;
    ProfileEdit& operator=(const ProfileEdit&) = delete;

    // Section/Key = Value. Names are trimmed and, like every text, cut at a NUL. False, and
    // nothing taken, when the entry cannot be written back faithfully: an empty name, a line
    // break anywhere, a key holding '=' or starting like a header or a comment.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // The same for a key the file lacks, in section and in each of alsoIn (sections a reader
    // falls back to); a key the file has keeps its line byte for byte.
    bool add(std::string_view section, std::string_view key, std::string_view value,
             const std::vector<std::string>& alsoIn = {});

    // Applies the writes and replaces the file. False when the file or its folder has no write
    // permission bits, the file cannot be read, or the replacement fails: the file is then as
    // it was. When the writes leave every byte as it is, the file is not replaced (the checks
    // still decide the result).
    bool commit();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::platform
