#pragma once
// Helpers shared by the fuzz targets: one scratch folder per process, fast file writes, a
// platform installed on that folder and a check that fails the run in every build type.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace quv::fuzz {

// A folder of its own for this process, created on first use (in /dev/shm when there is one,
// so that the writes and syncs of the INI writer cost no disk), removed at exit.
const std::filesystem::path& scratchDir();

// Replaces file with bytes; aborts when that fails (the run cannot go on without it).
void writeBytes(const std::filesystem::path& file, std::string_view bytes);
std::string readBytes(const std::filesystem::path& file);

// Settings of a platform rooted in the scratch folder: registry scratch/registry.reg, drive C
// scratch/c, language "keys", the given codec.
platform::PlatformSettings scratchSettings(const std::string& codec = "windows-1252");
// Installs a platform with scratchSettings(codec) unless one with that codec is installed.
void usePlatform(const std::string& codec = "windows-1252");

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view text);

[[noreturn]] void checkFailed(const char* condition, const char* file, int line, const std::string& detail);

}  // namespace quv::fuzz

// Not assert(): it must hold in release builds of the corpus runners too.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) ::quv::fuzz::checkFailed(#cond, __FILE__, __LINE__, std::string()); \
    } while (false)
#define FUZZ_CHECK_MSG(cond, detail)                                                   \
    do {                                                                               \
        if (!(cond)) ::quv::fuzz::checkFailed(#cond, __FILE__, __LINE__, (detail));    \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

inline std::string_view fuzzInput(const uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}
