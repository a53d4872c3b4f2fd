#pragma once
// The process-wide platform: settings, path mapping and codec that every substitute uses.
// Programs install it once at start; tests install their own for a temporary installation.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/codec.h"
#include "platform/settings.h"

struct stat;

namespace quv::platform {

class Platform {
public:
    explicit Platform(PlatformSettings settings);

    const PlatformSettings& settings() const noexcept { return settings_; }
    const Codec& codec() const noexcept { return codec_; }

    // Maps a Windows path ("C:\DOV\Roboter\Init\QUVDIAG.INI", "\util\data.dat") to a native
    // one below DriveC, each component matched case-insensitively against what exists; missing
    // components keep their spelling. A path without backslash and drive is native already and
    // is returned as it is. Another drive than C: fails with 76.
    std::filesystem::path mapPath(std::string_view windowsPath) const;

    // mapPath with the answer kept: a path mapped before costs one stat of the native path it
    // gave, and is mapped again only when nothing is there any more (a file renamed, a folder
    // moved). Files read at every poll or for every node thus cost no folder scans. A path that
    // leads to nothing is kept with the deepest folder on its way that exists, and mapped again
    // when that folder's entries changed (its version, as watchedfile.h tells it), so a file or
    // folder created later is found. A spelling that appears later beside the one found (only
    // case-sensitive file systems allow both) is not preferred to it.
    std::filesystem::path locate(std::string_view windowsPath) const;
    // The same, handing on what its stat of the native path told, so that a caller who needs
    // it asks no second time: true with status filled when something is there, false when
    // nothing is (status is left as it was).
    bool locate(std::string_view windowsPath, std::filesystem::path& native, struct ::stat& status) const;

private:
    struct Located;
    PlatformSettings settings_;
    Codec codec_;
    std::shared_ptr<Located> located_;
};

// The installed platform; when none was installed, one from the default settings location.
Platform& current();
// Returns the platform it replaced (nullptr when none was installed), so tests can restore it.
std::unique_ptr<Platform> install(std::unique_ptr<Platform> platform);

// Installs the language catalogue of the settings as the language library (see catalogue.h).
void installLanguage(const PlatformSettings& settings);

}  // namespace quv::platform
