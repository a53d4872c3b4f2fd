#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/watchedfile.h"
#include "support/failure.h"
#include "support/text.h"

namespace quv::platform {
namespace fs = std::filesystem;

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool hasDrive(std::string_view p) { return p.size() >= 2 && p[1] == ':' && isDriveLetter(p[0]); }

// The entry of the open folder dir that name stands for: the exact spelling when it exists,
// else the first (in name order, so the choice does not depend on the directory's order) that
// differs only in letter case, else nullopt: the name is not there.
std::optional<std::string> matchEntry(int dir, const std::string& name)
{
    // A name holding NUL cannot be a file's name.
    if (name.find('\0') != std::string::npos) return std::nullopt;
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, 0) == 0) return name;
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return std::nullopt;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return std::nullopt;
    }
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(list)) {
        const std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        if (equalsIgnoreCase(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    ::closedir(list);
    return best;
}

std::unique_ptr<Platform>& installed()
{
    static std::unique_ptr<Platform> platform;
    return platform;
}

}  // namespace

struct Platform::Located {
    // What a path was mapped to: a path that leads to something, or one that led to nothing,
    // kept with the deepest folder on its way that exists and that folder's version. Adding,
    // removing or renaming an entry of that folder changes its version.
    struct Entry {
        fs::path native;
        bool found = false;
        fs::path folder;
        FileVersion folderVersion;
    };
    std::mutex mutex;
    std::unordered_map<std::string, Entry> paths;
};

namespace {
// An installation names a few dozen files; a bound keeps a caller of ever new names from growing
// the map without end.
constexpr std::size_t kLocatedPaths = 256;

timespec now()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}
}  // namespace

Platform::Platform(PlatformSettings settings)
    : settings_(std::move(settings)), codec_(Codec::byName(settings_.codec)), located_(std::make_shared<Located>())
{
}

fs::path Platform::locate(std::string_view windowsPath) const
{
    fs::path native;
    struct stat st {};
    locate(windowsPath, native, st);
    return native;
}

bool Platform::locate(std::string_view windowsPath, fs::path& result, struct ::stat& status) const
{
    const std::string key(windowsPath);
    struct stat st {};
    {
        std::lock_guard lock(located_->mutex);
        const auto it = located_->paths.find(key);
        if (it != located_->paths.end()) {
            const Located::Entry& e = it->second;
            const bool there = ::stat(e.native.c_str(), &st) == 0;
            if (e.found && there) {
                status = st;
                result = e.native;
                return true;
            }
            // Still nothing there, and no entry of the folder changed since: the same mapping.
            if (!e.found && !there && ::stat(e.folder.c_str(), &st) == 0 && FileVersion::of(st) == e.folderVersion &&
                !stampsMayRepeat(e.folderVersion, now())) {
                result = e.native;
                return false;
            }
            located_->paths.erase(it);
        }
    }
    fs::path native = mapPath(windowsPath);
    Located::Entry entry{native, ::stat(native.c_str(), &st) == 0, {}, {}};
    const bool there = entry.found;
    if (there) status = st;
    if (!entry.found) {
        // The deepest folder on the way that exists; a young one could change unseen.
        for (fs::path folder = native.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            if (::stat(folder.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode) || stampsMayRepeat(FileVersion::of(st), now())) {
                    result = std::move(native);
                    return false;
                }
                entry.folder = folder;
                entry.folderVersion = FileVersion::of(st);
                break;
            }
            if (folder == folder.root_path()) break;
        }
        if (entry.folder.empty()) {
            result = std::move(native);
            return false;
        }
    }
    std::lock_guard lock(located_->mutex);
    if (located_->paths.size() >= kLocatedPaths) located_->paths.clear();
    result = native;
    located_->paths.insert_or_assign(key, std::move(entry));
    return there;
}

fs::path Platform::mapPath(std::string_view windowsPath) const
{
    const bool drive = hasDrive(windowsPath);
    if (!drive && windowsPath.find('\\') == std::string_view::npos) return fs::path(windowsPath);
    if (drive && windowsPath[0] != 'C' && windowsPath[0] != 'c') throw Failure(errPathNotFound);

    // Every Windows path is taken from the root of drive C (there is no current folder to be
    // relative to), and ".." stops at that root: no path leads out of the drive.
    std::vector<std::string> parts;
    std::string_view rest = drive ? windowsPath.substr(2) : windowsPath;
    while (!rest.empty()) {
        const auto sep = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }

    // Each folder is looked up relative to the one before it, held open, so that every component
    // costs the same however deep it lies; looking each one up from the root would make a deep
    // path cost the square of its depth. Below the first component that does not exist nothing
    // does: the rest keep the caller's spelling, so that files yet to be created get it.
    std::string native = settings_.driveC.string();
    int dir = ::open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const auto& part : parts) {
        std::optional<std::string> entry;
        if (dir >= 0) entry = matchEntry(dir, part);
        if (native.empty() || native.back() != '/') native += '/';
        native += entry ? *entry : part;
        if (dir >= 0) {
            const int next = entry ? ::openat(dir, entry->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
            ::close(dir);
            dir = next;
        }
    }
    if (dir >= 0) ::close(dir);
    return fs::path(std::move(native));
}

Platform& current()
{
    auto& p = installed();
    if (!p) {
        // A program that installs no platform of its own (one that embeds the widget) is told
        // what its settings file asked for and did not get on its standard error.
        PlatformSettings settings = loadPlatformSettings(std::nullopt);
        for (const auto& w : settings.warnings) std::cerr << "quvdiag: warning: " << w << "\n";
        p = std::make_unique<Platform>(std::move(settings));
    }
    return *p;
}

std::unique_ptr<Platform> install(std::unique_ptr<Platform> platform)
{
    auto previous = std::move(installed());
    installed() = std::move(platform);
    return previous;
}

}  // namespace quv::platform
