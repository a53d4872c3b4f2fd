#pragma once
// Several writes to one private-profile (INI) file, put in place by a single replacement.
//
// Each write follows the engine's rules for one value (inifile.h): it replaces the value of an
// existing key in place, or adds the key at the end of its section, the section at the end of
// the file, or the file; every other line keeps its bytes, new lines take the file's first line
// break. commit applies the writes in the order given to the file as it is at that moment and
// replaces it once (filereplace.h): a reader, or a crash, sees the file with none of the writes
// or with all of them.
//
// Whether a missing file is made is decided by commit, on what it finds: the writes meant only
// for a file made new (setInNewFile) join the others then, and an edit that may not make the
// file writes nothing. So a file that disappears after the edit was planned gets everything or
// nothing, never the partial writes meant for an existing file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace quv::platform {

class ProfileEdit {
public:
    // Why a commit wrote nothing. The numbers are kept: callers store and compare them.
    enum class Problem : int16_t {
        None = 0,
        NoPath = 1,          // no file was named (a path with no native counterpart)
        Missing = 2,         // the file does not exist and the edit may not make it
        NotAFile = 3,        // the name is taken by a folder, a device or the like
        ReadOnly = 4,        // the file has no write permission bits
        NoFolder = 5,        // its folder does not exist (or a symbolic link names nothing)
        FolderReadOnly = 6,  // its folder has no write permission bits
        Unreadable = 7,      // the file could not be read (permission, size beyond the INI limit)
        NotReplaced = 8,     // the new file could not be written or put in place
    };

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
    // The same, applied only when commit makes the file: what a file made new needs besides the
    // other writes (keys no other write carries).
    bool setInNewFile(std::string_view section, std::string_view key, std::string_view value);

    // Whether commit may make the file when it does not exist; it may unless told otherwise.
    void setMayCreate(bool may) noexcept;
    // Decides at the commit, and only when it finds the file missing, whether the file may be
    // made and what it gets besides the other writes: decide returns false to leave it unmade,
    // or adds those writes (setInNewFile) and returns true. For callers whose answer costs more
    // than the look at the file; it takes the place of setMayCreate.
    void setNewFile(std::function<bool(ProfileEdit&)> decide);

    // Applies the writes and replaces the file. False when the file or its folder has no write
    // permission bits, the file cannot be read, it is missing and may not be made, or the
    // replacement fails: the file is then as it was, and problem() says why. When the writes
    // leave every byte as it is, the file is not replaced (the checks still decide the result).
    bool commit();
    // Why the last commit returned false; None after one that succeeded (or before any).
    Problem problem() const noexcept;
    // Whether the last commit made the file (it did not exist before).
    bool created() const noexcept;
    // Whether the last commit left the file in place (found it and changed no byte), with what
    // stat told of it then: a reader right after needs no look of its own (IniReadBatch).
    bool leftInPlace(struct ::stat& status) const noexcept;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::platform
