#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fileio_p.h"
#include "platform/platform.h"
#include "support/failure.h"

namespace quv::platform {

namespace detail {

ReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string data;
    if (ok) data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return ReadResult::Failed;
    bytes = std::move(data);
    return ReadResult::Ok;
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

std::string readTextFile(const std::string& path)
{
    const Platform& p = current();
    std::string bytes;
    switch (detail::readWholeFile(p.locate(path), bytes)) {
    case detail::ReadResult::Ok: return p.codec().intoUtf8(std::move(bytes));
    case detail::ReadResult::Missing: throw Failure(errFileNotFound);
    case detail::ReadResult::Failed: break;
    }
    throw Failure(errPathFileAccess);
}

}  // namespace quv::platform
