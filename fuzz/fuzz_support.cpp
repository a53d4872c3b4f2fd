/*
 * Gives the fuzz targets a private folder, whole-file reads and writes, a platform rooted in that
 * folder, a UTF-8 check and the abort behind a failed check. The folder comes into being at the
 * first scratchDir() call; scratchSettings builds its paths from it, so usePlatform creates it too
 * when it has to install. Failed opens, reads and writes end in checkFailed, which does not
 * return, so the lines after them can rely on success.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "platform/platform.h"

namespace quv::fuzz {
namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path root;
    Scratch()
    {
        std::error_code ec;
        std::string base = "/dev/shm";
        if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp && *tmp ? tmp : "/tmp";
        }
        // mkdtemp overwrites the six X in place, so the pattern must be a writable string and is
        // the folder's real name only after success.
        std::string pattern = base + "/quvdiag-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror(pattern.c_str());
            std::abort();
        }
        root = pattern;
        fs::create_directories(root / "c", ec);
    }
    // Runs at normal exit only: abort() skips static destructors, so a failed check leaves the
    // folder and its files behind.
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

}  // namespace

const fs::path& scratchDir()
{
    static const Scratch scratch;
    return scratch.root;
}

void writeBytes(const fs::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) checkFailed("open", __FILE__, __LINE__, file.string());
    // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // other 6. Empty input skips the loop and leaves the file truncated to zero length.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) checkFailed("write", __FILE__, __LINE__, file.string());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

std::string readBytes(const fs::path& file)
{
    std::string out;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) checkFailed("open", __FILE__, __LINE__, file.string());
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) checkFailed("read", __FILE__, __LINE__, file.string());
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

platform::PlatformSettings scratchSettings(const std::string& codec)
{
    platform::PlatformSettings s;
    s.file = scratchDir() / "quvdiag.conf";
    s.registry = scratchDir() / "registry.reg";
    s.driveC = scratchDir() / "c";
    s.driver = scratchDir() / "no-driver.so";
    s.language = "keys";
    s.catalogues = scratchDir();
    s.codec = codec;
    return s;
}

void usePlatform(const std::string& codec)
{
    static std::string installed;
    static bool any = false;
    if (any && installed == codec) return;
    platform::install(std::make_unique<platform::Platform>(scratchSettings(codec)));
    // Recorded only after install has returned, so an exception there makes the next call try
    // again.
    installed = codec;
    any = true;
}

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07u;
        } else {
            return false;
        }
        // Must precede the loop below, which reads up to s[i + len - 1].
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3Fu);
        }
        // Lead bytes C0 and C1 are already refused, so two-byte forms need no overlong test. E0 80
        // 80 gives c = 0, below 0x800, and is refused; ED A0 80 gives 0xD800, a surrogate.
        if ((len == 3 && c < 0x800) || (len == 4 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

void checkFailed(const char* condition, const char* file, int line, const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace quv::fuzz
