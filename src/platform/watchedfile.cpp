#include "platform/watchedfile.h"

#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/fileio_p.h"
#include "platform/watchedfilenotices.h"

namespace quv::platform {

namespace {

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

FileVersion FileVersion::of(const struct stat& st) noexcept
{
    return FileVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool FileVersion::operator==(const FileVersion& o) const noexcept
{
    return device == o.device && inode == o.inode && size == o.size && same(modified, o.modified) &&
           same(changed, o.changed);
}

bool stampsMayRepeat(const FileVersion& v, const timespec& now) noexcept
{
    const int64_t n = nanoseconds(now);
    const int64_t slack = kStampSlack.count();
    return n - nanoseconds(v.modified) < slack || n - nanoseconds(v.changed) < slack;
}

void WatchedFile::setPath(const std::filesystem::path& file)
{
    // The spelling, not the components: a look runs at every call of a poll.
    if (file.native() == file_.native()) return;
    file_ = file;
    known_ = trusted_ = false;
    bytes_.clear();
}

WatchedFile::Look WatchedFile::unreadable(int why)
{
    why_ = why;
    if (noteRefusals_) detail::noteRefusal(static_cast<detail::ReadResult>(why), file_, limit_);
    known_ = trusted_ = false;
    bytes_.clear();
    return Look::Unreadable;
}

WatchedFile::Look WatchedFile::look()
{
    if (!notices_) return ask();
    // Nothing touched an aged version: its bytes are those kept, and no stat is needed to say so.
    if (known_ && trusted_ && notices_->quiet(file_)) return Look::Unchanged;
    if (file_.empty()) return ask();
    // Covered before the file system is asked, so that nothing done to the file after goes
    // unnoticed.
    const bool covered = notices_->prepare(file_);
    const Look look = ask(covered);
    notices_->settle(file_);
    return look;
}

WatchedFile::Look WatchedFile::look(const struct stat& status)
{
    // With notices the stat has to come after the file is covered: asked again.
    return notices_ ? look() : lookAt(status, -1);
}

WatchedFile::Look WatchedFile::ask(bool covered)
{
    if (file_.empty()) return unreadable(static_cast<int>(detail::ReadResult::Missing));
    // A covered file must be no link, whose target's changes no notice of its folder tells: its
    // entry is asked about itself, and a link found uncovers it.
    if (opensFirst_) {
        detail::ReadResult why = detail::ReadResult::Ok;
        bool link = false;
        int fd = detail::openForReading(file_, why, covered ? &link : nullptr);
        if (link) {
            notices_->uncover(file_);
            fd = detail::openForReading(file_, why);
        }
        if (fd < 0) return unreadable(static_cast<int>(why));
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0) return unreadable(static_cast<int>(detail::ReadResult::Failed));
        return lookAt(st, fd);
    }
    struct stat st {};
    int asked = covered ? ::lstat(file_.c_str(), &st) : ::stat(file_.c_str(), &st);
    if (asked == 0 && covered && S_ISLNK(st.st_mode)) {
        notices_->uncover(file_);
        asked = ::stat(file_.c_str(), &st);
    }
    if (asked != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return unreadable(static_cast<int>(missing ? detail::ReadResult::Missing : detail::ReadResult::Failed));
    }
    return lookAt(st, -1);
}

WatchedFile::Look WatchedFile::lookAt(const struct stat& st, int fd)
{
    // A FIFO or a device in the file's place is refused without reading it (and, but where the
    // file is opened first, without opening it).
    if (!S_ISREG(st.st_mode)) return unreadable(static_cast<int>(detail::ReadResult::NotRegular));
    const FileVersion version = FileVersion::of(st);
    if (known_ && trusted_ && version == version_) return Look::Unchanged;

    // The version is taken before the read: a write between the two leaves an older version
    // beside newer bytes, and the next look reads again.
    timespec now{};
    if (clock_) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->wallNow().time_since_epoch()).count();
        now = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    } else {
        ::clock_gettime(CLOCK_REALTIME, &now);
    }
    std::string bytes;
    const detail::ReadResult r =
        fd >= 0 ? detail::readOpenFile(fd, st, bytes, limit_) : detail::readWholeFile(file_, bytes, limit_);
    if (r != detail::ReadResult::Ok) return unreadable(static_cast<int>(r));
    const bool changed = !known_ || bytes != bytes_;
    if (changed) bytes_ = std::move(bytes);
    known_ = true;
    version_ = version;
    trusted_ = !stampsMayRepeat(version, now);
    return changed ? Look::Changed : Look::Unchanged;
}

Failure WatchedFile::failure() const
{
    try {
        detail::refuse(static_cast<detail::ReadResult>(why_), file_, limit_, true);
    } catch (const Failure& f) {
        return f;
    }
}

}  // namespace quv::platform
