#pragma once
// Files read again and again (the registry export, the driver emulator's scenario) whose content
// is kept between reads and read anew only when the file may have changed.
//
// A file's version is what stat tells: device, inode, size, modification and change times in
// nanoseconds. File systems stamp times with a coarse clock (a tick of milliseconds, two seconds
// on FAT), so an edit in the same tick as the read that took the version could keep every stamp;
// a version younger than kStampSlack is therefore not trusted: the file is read and its bytes are
// compared with the kept ones until the version has aged. An edit is thus never missed, also
// within the same second and with the same size, while an old file costs one stat a look.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "support/failure.h"

namespace quv::platform {

class Clock;
class WatchedFileNotices;

struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileVersion of(const struct stat& st) noexcept;
    bool operator==(const FileVersion& o) const noexcept;
};

inline constexpr std::chrono::nanoseconds kStampSlack = std::chrono::seconds(2);

// Whether a change of the file right after now could leave the stamps of v as they are.
bool stampsMayRepeat(const FileVersion& v, const timespec& now) noexcept;

// The bytes of one file, brought up to date by look().
class WatchedFile {
public:
    enum class Look : int { Unchanged = 0, Changed = 1, Unreadable = 2 };

    // limit: the most bytes the file may hold; a larger one is refused as unreadable. A refused
    // file (too large, not a regular file) is noted once, as every refused input is, unless
    // noteRefusals is false (for a reader that reports the failure itself, see failure()).
    explicit WatchedFile(std::filesystem::path file = {}, std::size_t limit = SIZE_MAX, bool noteRefusals = true)
        : file_(std::move(file)), limit_(limit), noteRefusals_(noteRefusals)
    {
    }

    const std::filesystem::path& path() const noexcept { return file_; }
    // Watches another file; what was kept of the former one is forgotten.
    void setPath(const std::filesystem::path& file);

    // One stat while the version is known and aged; otherwise a read of the whole file.
    // Changed: the bytes differ from those kept (or the file was unreadable before); Unreadable:
    // missing, not a regular file, or the read failed; nothing is kept then.
    Look look();
    // The same with a stat of path() the caller has just made and that found something there,
    // so that the file is not asked twice (with notices the file is asked all the same).
    Look look(const struct stat& status);
    const std::string& bytes() const noexcept { return bytes_; }

    // What reading the file failed with at the last look that found it unreadable, as
    // readTextFile tells it: 53 "File not found" (missing, or a folder on its way), 75 "Not a
    // regular file: PATH", 14 "File too large: PATH (over LIMIT)", 75 "Path/File access error".
    Failure failure() const;

    // Takes the kernel's notices of changes (WatchedFileNotices): while the version is aged and
    // no notice names the file, a look costs no system call at all. notices must outlive the
    // file or be taken back (nullptr) first.
    void setNotices(WatchedFileNotices* notices) noexcept { notices_ = notices; }
    // A look that asks opens the file at once, without waiting (as the text reader does), and
    // takes the version from the open descriptor: one path lookup where a stat and an open would
    // be two. For a reader that opens whatever lies in the file's place anyway and, with notices,
    // asks mostly about files that changed; a FIFO or a device is then opened (and refused)
    // instead of refused unopened.
    void setOpensFirst(bool opensFirst) noexcept { opensFirst_ = opensFirst; }
    // Test seam: the clock whose wall time ages versions; nullptr: the system's.
    void setClock(const Clock* clock) noexcept { clock_ = clock; }

private:
    // covered: the notices cover the file (see WatchedFileNotices::prepare).
    Look ask(bool covered = false);
    // fd: the file opened (its fstat is status), or -1 to open it for the read.
    Look lookAt(const struct stat& status, int fd);
    Look unreadable(int why);

    std::filesystem::path file_;
    std::size_t limit_;
    bool noteRefusals_;
    bool opensFirst_ = false;
    bool known_ = false;     // bytes_ hold the file as of version_
    bool trusted_ = false;   // version_ has aged: an equal stat means equal bytes
    FileVersion version_;
    std::string bytes_;
    int why_ = 0;            // the read result of the last unreadable look (fileio_p.h)
    WatchedFileNotices* notices_ = nullptr;
    const Clock* clock_ = nullptr;
};

}  // namespace quv::platform
