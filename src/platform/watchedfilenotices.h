#pragma once
// Notices of the kernel (inotify) that tell a WatchedFile its file was touched, so that a look at
// an aged version nothing touched asks the file system nothing (watchedfile.h).
#include <cstdint>
#include <filesystem>
#include <memory>

namespace quv::platform {

class Clock;

// The kernel's notices (inotify) of changes to the folders of watched files, so that a file
// whose aged version nothing touched need not be asked again. A file is covered when its path is
// absolute, leads through no symbolic link and is no link itself, and its folder could be
// watched; any other file, and every file when the kernel offers no notices, is looked at as
// without them. Whatever changes an entry of a covered file's folder under the file's name
// (writes, truncation, times, modes, renames, creation, removal) is noticed, as is the folder
// itself going away or the queue overflowing (then every file counts as touched). A folder above
// the file's own that is renamed or replaced is not noticed: every covered file is therefore
// looked at in full at least once a second all the same.
//
// Safe to share between threads (the process's readers share shared()); a look whose file a
// notice collected by another thread touched meanwhile leaves it touched, to be asked again. A
// child process made by fork starts with notices of its own at its first collect().
class WatchedFileNotices {
public:
    // clock: its steady time tells when a quiet file was last asked (test seam).
    explicit WatchedFileNotices(const Clock& clock);
    WatchedFileNotices();
    ~WatchedFileNotices();
    WatchedFileNotices(const WatchedFileNotices&) = delete;
    WatchedFileNotices& operator=(const WatchedFileNotices&) = delete;

    // The notices the readers of the installation's files share (registry, simulation file),
    // so that one poll collects them once (Round).
    static WatchedFileNotices& shared();

    // Looks that belong together (one poll's registry lookup and simulation file) on this
    // thread: while a round is open, each instance collects at its first collect() only. An
    // edit made after that is seen at the next round, as one made just after the poll.
    class Round {
    public:
        Round();
        ~Round();
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

    private:
        uint64_t outer_;
    };

    // Takes in the notices queued since the last call: once at the start of every round of looks
    // (one driver call, say), before any of them, so that an edit made before the round is seen.
    void collect();
    // Whether file has been neither touched since it was last settled nor left for a second.
    bool quiet(const std::filesystem::path& file) const;
    // A look at file is about to ask the file system: from now on it is covered where it can
    // be, so that nothing done to it after this goes unnoticed. True when it is covered: the
    // look then asks about the file's entry itself (not following a link) and, finding a link,
    // uncovers it.
    bool prepare(const std::filesystem::path& file);
    void uncover(const std::filesystem::path& file);
    // That look has asked: the notices collected so far are answered.
    void settle(const std::filesystem::path& file);

    // Whether the kernel offers notices here (false: every look asks the file system).
    bool active() const noexcept { return fd_ >= 0; }

private:
    struct Private;
    void reset();
    void collectLocked();
    int fd_ = -1;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::platform
