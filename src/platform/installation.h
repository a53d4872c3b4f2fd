#pragma once
// Where this installation's own files are. The installation is found from the location of the
// code itself (the shared library, or the program it is linked into), never from a path
// compiled in, so that a tree installed under any prefix (/usr, /opt/quvdiag, a temporary
// folder) finds its catalogues, its driver emulator and its default settings file.
//
//   <prefix>/share/quvdiag/lang/          the language catalogues
//   <prefix>/share/quvdiag/icons/         the built-in icons as files, for other programs (the
//                                         widget library has them built in)
//   <prefix>/lib/quvdiag/libquvfunc-emu.so
//   <prefix>/lib/quvdiag/quvdiag-driverhost the isolated driver channel's helper program
//   <sysconfdir>/quvdiag/quvdiag.conf     the default settings (/etc for the prefix /usr)
#include <filesystem>
#include <optional>

namespace quv::platform {

struct Installation {
    std::filesystem::path prefix;        // absolute
    std::filesystem::path dataFolder;    // <prefix>/share/quvdiag
    std::filesystem::path catalogues;    // <dataFolder>/lang
    std::filesystem::path driver;        // the driver emulator
    std::filesystem::path driverHelper;  // the helper of the isolated driver channel
    std::filesystem::path settingsFile;  // the default settings file of the installation
};

// The installation this code runs from; none when it runs from a build tree.
const std::optional<Installation>& currentInstallation();

// Not part of the shared libraries' interface (the tests reach it in the archives).
#pragma GCC visibility push(hidden)
namespace detail {
// The installation that holds the file module (a program or a library): its prefix is the
// first of the folders the installed layout puts such a file in (bin, the library folder,
// lib/quvdiag) whose data folder exists.
std::optional<Installation> installationOf(const std::filesystem::path& module);
}  // namespace detail
#pragma GCC visibility pop

}  // namespace quv::platform
