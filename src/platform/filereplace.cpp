#include "platform/filereplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "platform/fileio_p.h"

namespace quv::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempInfix = ".tmp";
constexpr std::size_t kTempDigits = 6;
constexpr unsigned kTempNumbers = 1'000'000;  // 10^kTempDigits

std::string tempPrefix(const fs::path& target)
{
    // Appended piece by piece: "." + string trips a false -Wrestrict of GCC 12 at -O3.
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += kTempInfix;
    return prefix;
}

// Whether name is one of our temporary files for target: the prefix, then one to six digits.
bool isTempName(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) return false;
    const std::string_view number = name.substr(prefix.size());
    if (number.empty() || number.size() > kTempDigits) return false;
    return number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Creates a new file beside target that no one else uses, locked so that the leftover cleaning
// of another save leaves it alone.
int createTemp(const fs::path& target, fs::path& temp)
{
    static std::mt19937 generator{std::random_device{}()};
    const std::string prefix = tempPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target.parent_path() / (prefix + std::to_string(generator() % kTempNumbers));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Without the lock the file is only open to removal as a leftover; the write still works.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    return -1;
}

std::function<void(const fs::path&)>& beforeRenameHook()
{
    static std::function<void(const fs::path&)> hook;
    return hook;
}

// A leftover: our name, and no process holds it locked (the lock ends with its writer, killed
// or not). Opened for reading or, for a mode that refuses it, for writing.
bool isLeftover(const fs::path& file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return leftover;
}

}  // namespace

void removeLeftoverTemps(const fs::path& target) noexcept
{
    try {
        const std::string prefix = tempPrefix(target);
        std::error_code ec;
        fs::path folder = target.parent_path();
        if (folder.empty()) folder = ".";
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (isTempName(p.filename().native(), prefix) && isLeftover(p)) ::unlink(p.c_str());
        }
    } catch (...) {
        // Cleaning is a courtesy: a folder that cannot be listed keeps its files.
    }
}

namespace {

// Replaces target by a file holding bytes so that a crash leaves either the old or the new
// file, never a torn one. The new file takes original's mode and, where allowed, its owner.
// keepOpen: the new file's descriptor is handed back, else closed. -1 when nothing was replaced.
int replaceFile(const fs::path& target, std::string_view bytes, const struct stat* original, bool keepOpen)
{
    removeLeftoverTemps(target);
    fs::path temp;
    const int fd = createTemp(target, temp);
    if (fd < 0) return -1;
    bool ok = false;
    bool open = true;
    try {
        ok = detail::writeAll(fd, bytes);
        if (ok && original) {
            ok = ::fchmod(fd, original->st_mode & 07777) == 0;
            if (::fchown(fd, original->st_uid, original->st_gid) != 0) {
                // Only root may give the file away; the file then belongs to the writer.
            }
        }
        ok = ok && ::fsync(fd) == 0;
        if (ok && beforeRenameHook()) beforeRenameHook()(temp);
        ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
        // Closed only after the rename: until then the lock tells other saves the file is in
        // use. The data were flushed already, so what close says adds nothing.
        if (!keepOpen || !ok) {
            open = false;
            ::close(fd);
        }
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    }
    // Make the rename itself durable; the new file is in place either way.
    const fs::path folder = target.parent_path();
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (!keepOpen) return 0;
    // Appends go to the end, whoever else writes to the file.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) (void)::fcntl(fd, F_SETFL, flags | O_APPEND);
    return fd;
}

}  // namespace

bool replaceFileAtomically(const fs::path& target, std::string_view bytes)
{
    struct stat original {};
    const bool exists = ::stat(target.c_str(), &original) == 0;
    return replaceFile(target, bytes, exists ? &original : nullptr, false) == 0;
}

int replaceFileKeepingOpen(const fs::path& target, std::string_view bytes, const struct stat* original)
{
    return replaceFile(target, bytes, original, true);
}

bool writeAllTo(int fd, std::string_view bytes) { return detail::writeAll(fd, bytes); }

void setBeforeRenameHook(std::function<void(const fs::path& temp)> hook) { beforeRenameHook() = std::move(hook); }

}  // namespace quv::platform
