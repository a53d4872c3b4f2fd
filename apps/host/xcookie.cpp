#include "xcookie.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <utility>

namespace quv::host {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCookieBytes = 16;
// The family that matches every address and display number: the file is for one server only.
constexpr uint16_t kFamilyWild = 0xFFFF;

// One field of an X authority entry: its length (16 bits, big-endian), then its bytes.
void field(std::string& entry, const std::string& bytes)
{
    entry += static_cast<char>((bytes.size() >> 8) & 0xFF);
    entry += static_cast<char>(bytes.size() & 0xFF);
    entry += bytes;
}

// The runtime folder of this user if there is one (private by its own rules), else the temp folder.
fs::path parentFolder()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* v = std::getenv(name); v && *v && fs::is_directory(v)) return v;
    return "/tmp";
}

bool writeAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<XCookie> XCookie::create(std::string& why)
{
    std::string cookie(kCookieBytes, '\0');
    if (::getrandom(cookie.data(), cookie.size(), 0) != static_cast<ssize_t>(cookie.size())) {
        why = "no random bytes for the X server's cookie";
        return std::nullopt;
    }
    // mkdtemp makes the folder 0700 under a name nobody could have taken before.
    std::string folder = (parentFolder() / "quvdiag-x-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        why = "cannot make a private folder for the X server's cookie: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    XCookie c;
    c.folder_ = folder;
    c.file_ = c.folder_ / "Xauthority";
    std::string entry;
    entry += static_cast<char>(kFamilyWild >> 8);
    entry += static_cast<char>(kFamilyWild & 0xFF);
    field(entry, "");  // any address
    field(entry, "");  // any display number
    field(entry, "MIT-MAGIC-COOKIE-1");
    field(entry, cookie);
    const int fd = ::open(c.file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && writeAll(fd, entry) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!written) {
        why = "cannot write the X server's cookie to " + c.file_.string();
        return std::nullopt;  // the destructor takes the folder away
    }
    return c;
}

XCookie::XCookie(XCookie&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), file_(std::exchange(other.file_, {}))
{
}

XCookie::~XCookie()
{
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove(file_, ec);
    fs::remove(folder_, ec);
}

}  // namespace quv::host
