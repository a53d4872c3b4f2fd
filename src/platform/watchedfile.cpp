#include "platform/watchedfile.h"

#include "platform/fileio_p.h"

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

WatchedFile::Look WatchedFile::look()
{
    struct stat st {};
    if (file_.empty() || ::stat(file_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // A FIFO or a device in the file's place is refused without opening it.
        if (!file_.empty() && ::stat(file_.c_str(), &st) == 0) detail::noteRefusal(detail::ReadResult::NotRegular, file_, limit_);
        known_ = trusted_ = false;
        bytes_.clear();
        return Look::Unreadable;
    }
    const FileVersion version = FileVersion::of(st);
    if (known_ && trusted_ && version == version_) return Look::Unchanged;

    // The version is taken before the read: a write between the two leaves an older version
    // beside newer bytes, and the next look reads again.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::string bytes;
    if (const detail::ReadResult r = detail::readWholeFile(file_, bytes, limit_); r != detail::ReadResult::Ok) {
        detail::noteRefusal(r, file_, limit_);
        known_ = trusted_ = false;
        bytes_.clear();
        return Look::Unreadable;
    }
    const bool changed = !known_ || bytes != bytes_;
    if (changed) bytes_ = std::move(bytes);
    known_ = true;
    version_ = version;
    trusted_ = !stampsMayRepeat(version, now);
    return changed ? Look::Changed : Look::Unchanged;
}

}  // namespace quv::platform
