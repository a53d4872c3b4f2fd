#include "platform/textfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/fileio_p.h"
#include "platform/platform.h"

namespace quv::platform {

std::string readTextFile(const std::string& path, std::size_t limit)
{
    const Platform& p = current();
    // A path found before costs one stat; it is mapped again only when that fails.
    const std::filesystem::path native = p.locate(path);
    std::string bytes;
    const detail::ReadResult r = detail::readWholeFile(native, bytes, limit);
    if (r != detail::ReadResult::Ok) detail::refuse(r, native, limit, true);
    return p.codec().intoUtf8(std::move(bytes));
}

void readTextFileLines(const std::string& path, std::size_t limit, const std::function<void(std::string_view line)>& line)
{
    const Platform& p = current();
    const std::filesystem::path native = p.locate(path);
    detail::ReadResult why = detail::ReadResult::Ok;
    const int fd = detail::openForReading(native, why);
    if (fd < 0) detail::refuse(why, native, limit, true);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) detail::refuse(detail::ReadResult::Failed, native, limit, true);
    if (!S_ISREG(st.st_mode)) detail::refuse(detail::ReadResult::NotRegular, native, limit, true);
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit)
        detail::refuse(detail::ReadResult::TooLarge, native, limit, true);

    const auto hand = [&](std::string_view bytes) {
        // Every codec keeps ASCII as it is, and a line is mostly nothing else.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) line(bytes);
        else line(p.codec().toUtf8(bytes));
    };
    // One buffer holds the start of the line being read and what follows it: a line longer than
    // the buffer grows it with realloc, whose large blocks grow by moving pages rather than by
    // copying, so that a line of many megabytes is held once.
    struct Buffer {
        char* data = nullptr;
        std::size_t capacity = 0;
        ~Buffer() { std::free(data); }
        void grow(std::size_t n)
        {
            void* p = std::realloc(data, n);
            if (!p) throw std::bad_alloc();
            data = static_cast<char*>(p);
            capacity = n;
        }
    } buffer;
    buffer.grow(std::size_t{1} << 20);
    std::size_t held = 0;     // bytes in the buffer: the unfinished line
    std::size_t total = 0;
    for (;;) {
        if (held == buffer.capacity) buffer.grow(2 * buffer.capacity);
        const ssize_t n = ::read(fd, buffer.data + held, buffer.capacity - held);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) detail::refuse(detail::ReadResult::Failed, native, limit, true);
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        // A file that grew past the limit while being read is refused as a larger one is.
        if (total > limit) detail::refuse(detail::ReadResult::TooLarge, native, limit, true);
        // Only the new bytes can end a line: the held ones hold no line break.
        std::size_t start = 0;
        std::size_t scan = held;
        held += static_cast<std::size_t>(n);
        for (const char* end; (end = static_cast<const char*>(std::memchr(buffer.data + scan, '\n', held - scan))) != nullptr;) {
            const auto at = static_cast<std::size_t>(end - buffer.data);
            hand(std::string_view(buffer.data + start, at - start));
            start = scan = at + 1;
        }
        if (start > 0) {
            std::memmove(buffer.data, buffer.data + start, held - start);
            held -= start;
        }
    }
    if (held > 0) hand(std::string_view(buffer.data, held));
}

}  // namespace quv::platform
