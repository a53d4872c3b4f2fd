#pragma once
// Whole files of the installation and of the tools, read without blocking and within a limit
// per format (docs/reliability.md lists them).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quv::platform {

// The largest file each reader takes, in bytes. Every file of its kind we know of is a small
// fraction of it; what is larger is refused before it is read.
namespace limits {
inline constexpr std::size_t kSettings = std::size_t{1} << 20;           // platform settings, 1 MiB
inline constexpr std::size_t kRegistry = std::size_t{8} << 20;           // .reg export, 8 MiB
inline constexpr std::size_t kIni = std::size_t{1} << 20;                // QUVDIAG.INI and other INI files, 1 MiB
inline constexpr std::size_t kCatalogue = std::size_t{4} << 20;          // PO catalogue, 4 MiB
inline constexpr std::size_t kSimulation = std::size_t{64} << 10;        // simulation file, read at every poll, 64 KiB
inline constexpr std::size_t kIcon = std::size_t{16} << 20;              // icon file, 16 MiB
inline constexpr std::size_t kScript = std::size_t{1} << 20;             // script of host operations, 1 MiB
inline constexpr std::size_t kScenario = std::size_t{64} << 20;          // scenario of play and record, 64 MiB
inline constexpr std::size_t kEmulatorScenario = std::size_t{1} << 20;   // the emulator's scenario, 1 MiB
inline constexpr std::size_t kEmulatorImage = std::size_t{64} << 10;     // the emulator's image, 64 KiB
}  // namespace limits

// Reads the native file at path whole, without blocking and up to limit bytes. Fails with 53
// "File not found: PATH" when it or a folder on its way is missing, 75 "Not a regular file:
// PATH" for a folder, FIFO, socket or device, 14 "File too large: PATH (over LIMIT)" beyond
// limit, 75 "Path/File access error: PATH" otherwise.
std::string readFileBytes(const std::filesystem::path& path, std::size_t limit);

// For readers whose callers take a file that cannot be read as a missing one (registry values,
// INI values, icons, the driver emulator): reads path into bytes as readFileBytes does and tells
// whether it did. A file refused for its kind or size is noted, once per file and reason, to the
// refusal handler (standard error, "quvdiag: DESCRIPTION", unless one is set), so that the
// operator learns why the installation seems to lack it.
bool readFileOrNote(const std::filesystem::path& path, std::size_t limit, std::string& bytes);
// Reads path into bytes as readFileBytes does and tells whether it did, noting nothing: for
// files whose absence or refusal the caller reports itself (or takes as absent).
bool readFileQuietly(const std::filesystem::path& path, std::size_t limit, std::string& bytes);
// Test seam: where the notes go; nullptr: standard error. Setting it forgets what was noted.
void setRefusalHandler(std::function<void(const std::string& description)> handler);

// Reads the file at path (Windows or native, see Platform::mapPath) up to limit bytes and
// returns it as UTF-8. A missing file fails with 53 "File not found", other read failures with
// 75 "Path/File access error" (the descriptions callers log), a file that is no regular file
// and one beyond limit as readFileBytes does.
std::string readTextFile(const std::string& path, std::size_t limit);

// The same, handing the text on line by line instead of whole, so that a file of many megabytes
// is never held whole: each line as UTF-8 (decoded on its own, which every codec allows: a line
// break is a byte of its own in all of them), without its "\n" (a "\r" before it stays). The last
// line is handed on also without a line break after it; a file that ends in one hands no empty
// line after it. What line throws ends the read and reaches the caller.
void readTextFileLines(const std::string& path, std::size_t limit, const std::function<void(std::string_view line)>& line);

// "64 KiB", "1 MiB": a limit as the refusals name it.
std::string limitText(std::size_t limit);

}  // namespace quv::platform
