/*
 * Works out the installed tree from the path of the module that contains this code. That path is
 * resolved to a real file, and each known way up from its folder is tried until a prefix with a
 * data folder turns up. The other paths are then built from that prefix, and the result is kept
 * for the whole process.
 */
#include "platform/installation.h"

#include <array>
#include <dlfcn.h>
#include <link.h>
#include <system_error>

#if !defined(QUVDIAG_PREFIX_FROM_BINDIR) || !defined(QUVDIAG_PREFIX_FROM_LIBDIR) || \
    !defined(QUVDIAG_PREFIX_FROM_PRIVLIBDIR) || !defined(QUVDIAG_DATADIR) || \
    !defined(QUVDIAG_SETTINGS_FROM_PREFIX) || !defined(QUVDIAG_DRIVER_FROM_PREFIX) || \
    !defined(QUVDIAG_HELPER_FROM_PREFIX)
#error "the build names the installed layout relative to the prefix"
#endif

namespace quv::platform {
namespace fs = std::filesystem;

namespace {

// The file that holds this code: the shared library, or the program when the library is
// linked in statically (the main program's link map has no name).
fs::path thisModule()
{
    Dl_info info{};
    link_map* map = nullptr;
    static const int anchor = 0;
    if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 && map && map->l_name &&
        map->l_name[0] != '\0')
        return map->l_name;
    // A symbolic link to the running program, which installationOf resolves through canonical.
    return "/proc/self/exe";
}

}  // namespace

namespace detail {

std::optional<Installation> installationOf(const fs::path& module)
{
    std::error_code ec;
    // Links are resolved first, so a program started through a link elsewhere still finds its real
    // prefix; a missing file gives nullopt.
    const fs::path file = fs::canonical(module, ec);
    if (ec) return std::nullopt;
    const fs::path folder = file.parent_path();
    for (const char* up : {QUVDIAG_PREFIX_FROM_BINDIR, QUVDIAG_PREFIX_FROM_LIBDIR, QUVDIAG_PREFIX_FROM_PRIVLIBDIR}) {
        fs::path prefix = (folder / up).lexically_normal();
        if (!prefix.has_filename()) prefix = prefix.parent_path();  // "/usr/bin/.." is "/usr/", not "/usr"
        const fs::path data = prefix / QUVDIAG_DATADIR;
        // Only the data folder is checked; the driver, helper and settings paths may name files
        // that don't exist.
        if (!fs::is_directory(data, ec)) continue;
        Installation i;
        i.prefix = prefix;
        i.dataFolder = data;
        i.catalogues = data / "lang";
        i.driver = prefix / QUVDIAG_DRIVER_FROM_PREFIX;
        i.driverHelper = prefix / QUVDIAG_HELPER_FROM_PREFIX;
        i.settingsFile = (prefix / QUVDIAG_SETTINGS_FROM_PREFIX).lexically_normal();
        return i;
    }
    return std::nullopt;
}

}  // namespace detail

const std::optional<Installation>& currentInstallation()
{
    // Looked up once, on the first call.
    static const std::optional<Installation> found = detail::installationOf(thisModule());
    return found;
}

}  // namespace quv::platform
