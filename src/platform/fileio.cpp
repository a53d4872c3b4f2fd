#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>

#include "platform/fileio_p.h"
#include "platform/textfile.h"
#include "support/failure.h"

// Apart from textfile.cpp, so that the driver emulator reads its files through the same door
// without taking in the installed platform.
namespace quv::platform {

namespace detail {

int openForReading(const std::filesystem::path& file, ReadResult& why, bool* link)
{
    // Opening a FIFO waits for a writer otherwise, for ever; a regular file reads the same with or
    // without O_NONBLOCK.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (link ? O_NOFOLLOW : 0));
    if (link) *link = fd < 0 && errno == ELOOP;
    if (fd < 0) {
        // Opening a folder for reading succeeds (fstat tells); a socket cannot be opened at all.
        why = (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Missing
              : errno == ENXIO                       ? ReadResult::NotRegular
                                                     : ReadResult::Failed;
    }
    return fd;
}

ReadResult readOpenFile(int fd, const struct ::stat& st, std::string& bytes, std::size_t limit)
{
    if (!S_ISREG(st.st_mode)) return ReadResult::NotRegular;
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit) return ReadResult::TooLarge;
    // Read straight into the text, with room for one byte more than the file held: a file that
    // grew since the stat is read on, up to one byte more than the limit, which tells a file that
    // grew past it. (SIZE_MAX, no limit at all, has no byte more.)
    const std::size_t most = limit == SIZE_MAX ? SIZE_MAX : limit + 1;
    std::string data(std::min(static_cast<std::size_t>(st.st_size) + 1, most), '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) {
            if (size >= most) return ReadResult::TooLarge;
            data.resize(std::min(std::max<std::size_t>(2 * size, 4096), most));
        }
        const std::size_t room = data.size() - size;
        const ssize_t n = ::read(fd, data.data() + size, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Failed;
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
        if (size > limit) return ReadResult::TooLarge;
        // Exactly the size the stat told, and no byte more where there was room for one: the
        // end, without a read to find nothing more.
        if (size == static_cast<std::size_t>(st.st_size) && static_cast<std::size_t>(n) < room) break;
    }
    data.resize(size);
    bytes = std::move(data);
    return ReadResult::Ok;
}

ReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes, std::size_t limit, struct stat* status)
{
    ReadResult why = ReadResult::Ok;
    const int fd = openForReading(file, why);
    if (fd < 0) return why;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ReadResult::Failed;
    const ReadResult r = readOpenFile(fd, st, bytes, limit);
    if (r == ReadResult::Ok && status) *status = st;
    return r;
}

ReadResult probeRegularFile(const std::filesystem::path& file)
{
    ReadResult why = ReadResult::Ok;
    const int fd = openForReading(file, why);
    if (fd < 0) return why;
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!statted) return ReadResult::Failed;
    return S_ISREG(st.st_mode) ? ReadResult::Ok : ReadResult::NotRegular;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace detail

std::string limitText(std::size_t limit)
{
    if (limit >= (std::size_t{1} << 20) && limit % (std::size_t{1} << 20) == 0) return std::to_string(limit >> 20) + " MiB";
    if (limit >= (std::size_t{1} << 10) && limit % (std::size_t{1} << 10) == 0) return std::to_string(limit >> 10) + " KiB";
    return std::to_string(limit) + " bytes";
}

namespace detail {

void refuse(detail::ReadResult r, const std::filesystem::path& path, std::size_t limit, bool standardTexts)
{
    const std::string name = path.string();
    switch (r) {
    case detail::ReadResult::Missing:
        if (standardTexts) throw Failure(errFileNotFound);
        throw Failure(errFileNotFound, standardDescription(errFileNotFound) + ": " + name);
    case detail::ReadResult::NotRegular: throw Failure(errPathFileAccess, "Not a regular file: " + name);
    case detail::ReadResult::TooLarge:
        throw Failure(errFileTooLarge, "File too large: " + name + " (over " + limitText(limit) + ")");
    case detail::ReadResult::Ok:
    case detail::ReadResult::Failed: break;
    }
    if (standardTexts) throw Failure(errPathFileAccess);
    throw Failure(errPathFileAccess, standardDescription(errPathFileAccess) + ": " + name);
}

}  // namespace detail

std::string readFileBytes(const std::filesystem::path& path, std::size_t limit)
{
    std::string bytes;
    const detail::ReadResult r = detail::readWholeFile(path, bytes, limit);
    if (r != detail::ReadResult::Ok) detail::refuse(r, path, limit, false);
    return bytes;
}

namespace {

struct RefusalNotes {
    std::mutex mutex;
    std::set<std::string> told;
    std::function<void(const std::string&)> handler;
};

RefusalNotes& refusalNotes()
{
    static RefusalNotes notes;
    return notes;
}

}  // namespace

bool readFileQuietly(const std::filesystem::path& path, std::size_t limit, std::string& bytes)
{
    return detail::readWholeFile(path, bytes, limit) == detail::ReadResult::Ok;
}

bool readFileOrNote(const std::filesystem::path& path, std::size_t limit, std::string& bytes)
{
    const detail::ReadResult r = detail::readWholeFile(path, bytes, limit);
    if (r == detail::ReadResult::Ok) return true;
    detail::noteRefusal(r, path, limit);
    return false;
}

void detail::noteRefusal(ReadResult r, const std::filesystem::path& path, std::size_t limit)
{
    // A missing file is an answer of its own for these readers; only a refused one is news.
    if (r != detail::ReadResult::NotRegular && r != detail::ReadResult::TooLarge) return;
    std::string description;
    try {
        detail::refuse(r, path, limit, false);
    } catch (const Failure& f) {
        description = f.description();
    }
    RefusalNotes& notes = refusalNotes();
    std::function<void(const std::string&)> handler;
    {
        const std::lock_guard lock(notes.mutex);
        // Read at every poll or every layout: one note per file and reason is enough.
        if (!notes.told.insert(description).second) return;
        handler = notes.handler;
    }
    if (handler) handler(description);
    else std::fprintf(stderr, "quvdiag: %s\n", description.c_str());
}

void setRefusalHandler(std::function<void(const std::string& description)> handler)
{
    RefusalNotes& notes = refusalNotes();
    const std::lock_guard lock(notes.mutex);
    notes.handler = std::move(handler);
    notes.told.clear();
}

}  // namespace quv::platform
