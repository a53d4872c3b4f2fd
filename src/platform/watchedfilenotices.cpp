#include "platform/watchedfilenotices.h"

#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/clock.h"

namespace quv::platform {

namespace {

// Everything that can make a file's entry in its folder read differently.
constexpr uint32_t kFolderMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The folder itself is gone or no longer the one watched.
constexpr uint32_t kFolderLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// How long a quiet file goes without a look that asks the file system.
constexpr std::chrono::seconds kLongestQuiet{1};

// Counts the forks of this process: a child shares the parent's inotify instance, whose notices
// only one of them would read, so a child makes its own.
std::atomic<uint64_t> forks{0};

void countFork() { forks.fetch_add(1, std::memory_order_relaxed); }

// The round open on this thread (0: none); numbers are never reused, so another thread's round
// never matches.
std::atomic<uint64_t> rounds{0};
thread_local uint64_t currentRound = 0;

uint64_t forkCount()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, countFork); });
    return forks.load(std::memory_order_relaxed);
}

// Whether file can be covered: absolute, no link on the way to its folder, no link itself.
bool coverable(const std::filesystem::path& file)
{
    if (!file.is_absolute() || file.lexically_normal() != file || !file.has_filename()) return false;
    const std::string folder = file.parent_path().string();
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real) == nullptr || folder != real) return false;
    struct stat st {};
    // A file that is not there yet is covered: its creation is a notice in its folder.
    return ::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode);
}

}  // namespace

struct WatchedFileNotices::Private {
    struct File {
        bool checked = false;  // whether it can be covered was asked (again when its folder went)
        int wd = -1;           // the watch of its folder; -1: not covered
        bool touched = true;   // a notice named it since it was settled
        uint64_t preparedAt = 0;  // the collect count when a look last prepared it
        std::chrono::steady_clock::time_point settledAt;  // when a look last asked the file system
    };
    explicit Private(const Clock& c) : clock(c) {}
    const Clock& clock;
    mutable std::mutex mutex;
    std::unordered_map<std::string, File> files;     // by path
    std::unordered_map<int, std::string> folders;    // by watch
    uint64_t forks = 0;
    std::string path;         // room for the path a notice names
    uint64_t collects = 0;    // collects that read the queue
    uint64_t lastRound = 0;   // the round of the last collect
};

WatchedFileNotices::WatchedFileNotices() : WatchedFileNotices(realClock()) {}

WatchedFileNotices::WatchedFileNotices(const Clock& clock) : d(std::make_unique<Private>(clock))
{
    d->forks = forkCount();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

WatchedFileNotices::~WatchedFileNotices()
{
    if (fd_ >= 0) ::close(fd_);
}

void WatchedFileNotices::reset()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    d->folders.clear();
    for (auto& [path, f] : d->files) f = Private::File{};
}

WatchedFileNotices& WatchedFileNotices::shared()
{
    static WatchedFileNotices notices;
    return notices;
}

WatchedFileNotices::Round::Round() : outer_(currentRound)
{
    if (outer_ == 0) currentRound = rounds.fetch_add(1, std::memory_order_relaxed) + 1;
}

WatchedFileNotices::Round::~Round() { currentRound = outer_; }

void WatchedFileNotices::collect()
{
    const std::lock_guard lock(d->mutex);
    if (currentRound != 0 && d->lastRound == currentRound) return;
    d->lastRound = currentRound;
    collectLocked();
}

void WatchedFileNotices::collectLocked()
{
    ++d->collects;
    if (const uint64_t n = forkCount(); n != d->forks) {
        d->forks = n;
        reset();
    }
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // EAGAIN: nothing more queued
        // A read that left room for another event took all there was; one that came after it
        // is as one that comes after this call, for the next.
        const bool more = static_cast<std::size_t>(n) > sizeof buffer - sizeof(inotify_event) - NAME_MAX - 1;
        for (const char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                for (auto& [path, f] : d->files) f.touched = true;
                continue;
            }
            const auto folder = d->folders.find(e->wd);
            if (folder == d->folders.end()) continue;
            if (e->mask & kFolderLost) {
                // Its files are no longer covered until a look watches the folder again.
                for (auto& [path, f] : d->files) {
                    if (f.wd != e->wd) continue;
                    f.wd = -1;
                    f.checked = false;
                    f.touched = true;
                }
                if (e->mask & IN_IGNORED) d->folders.erase(folder);
                continue;
            }
            if (e->len == 0) continue;
            // The path built in room kept between notices: a poll takes in several.
            d->path.assign(folder->second).append("/").append(e->name);
            const auto file = d->files.find(d->path);
            if (file != d->files.end()) file->second.touched = true;
        }
        if (!more) return;
    }
}

bool WatchedFileNotices::quiet(const std::filesystem::path& file) const
{
    const std::lock_guard lock(d->mutex);
    const auto f = d->files.find(file.native());
    return f != d->files.end() && f->second.wd >= 0 && !f->second.touched &&
           d->clock.steadyNow() - f->second.settledAt < kLongestQuiet;
}

bool WatchedFileNotices::prepare(const std::filesystem::path& file)
{
    const std::lock_guard lock(d->mutex);
    if (fd_ < 0) return false;
    Private::File& f = d->files[file.native()];
    f.preparedAt = d->collects;
    // A touched file that is still covered stays so: the look tells whether its entry became a
    // link (uncover). Otherwise its folder is watched where it can be.
    if (f.checked) return f.wd >= 0;
    f.checked = true;
    f.wd = -1;
    if (!coverable(file)) return false;
    const std::string folder = file.parent_path().string();
    f.wd = ::inotify_add_watch(fd_, folder.c_str(), kFolderMask);
    if (f.wd < 0) return false;
    d->folders[f.wd] = folder;
    return true;
}

void WatchedFileNotices::uncover(const std::filesystem::path& file)
{
    const std::lock_guard lock(d->mutex);
    const auto f = d->files.find(file.native());
    if (f != d->files.end()) f->second.wd = -1;
}

void WatchedFileNotices::settle(const std::filesystem::path& file)
{
    const std::lock_guard lock(d->mutex);
    if (fd_ < 0) return;
    const auto f = d->files.find(file.native());
    if (f == d->files.end()) return;
    // Notices collected since the look prepared (by another thread) may be of an edit after its
    // question: the file stays touched.
    if (f->second.preparedAt != d->collects) return;
    f->second.touched = false;
    f->second.settledAt = d->clock.steadyNow();
}

}  // namespace quv::platform
