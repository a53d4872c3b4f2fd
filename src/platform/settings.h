#pragma once
// The platform settings file: where the substitutes of the Windows platform pieces are found.
//
//   [Platform]
//   Registry=registry.reg     ; the registry substitute (.reg text)
//   DriveC=c                  ; the native folder that stands for drive C:
//   Driver=/usr/lib/quvdiag/libquvfunc-emu.so
//   Language=de               ; de, en, keys; empty = from LANG
//   Catalogues=../data/lang   ; folder of the PO catalogues; empty = the installed ones
//   Codec=windows-1252        ; codec of installation files (INI, simulation file, log)
//
// Relative paths are relative to the settings file's folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quv::platform {

struct PlatformSettings {
    std::filesystem::path file;        // the settings file read (may not exist: defaults)
    std::filesystem::path registry;    // absolute
    std::filesystem::path driveC;      // absolute
    std::filesystem::path driver;      // absolute
    std::string language;              // "de", "en", "keys"; resolved, never empty
    std::filesystem::path catalogues;  // absolute
    std::string codec = "windows-1252";
    // What was read but not used as written (a catalogue folder that is not there), for the
    // program to show; reading goes on.
    std::vector<std::string> warnings;
};

// The environment variable naming the settings file.
inline constexpr const char* kSettingsVariable = "QUVDIAG_CONFIG";

// Which file to read: explicit (from --config), else $QUVDIAG_CONFIG, else the installation's
// settings file when it exists, else /etc/quvdiag/quvdiag.conf.
std::filesystem::path settingsFileLocation(const std::optional<std::filesystem::path>& explicitFile);

// Reads the settings. A missing file at the default location gives the defaults; a file that
// was named explicitly (option or environment) and cannot be read fails with 53 / 75 and a
// description naming the file. An unknown codec fails with 5. Values may carry a remark after
// a blank and ';', as above.
PlatformSettings loadPlatformSettings(const std::optional<std::filesystem::path>& explicitFile);

// The catalogue folder used when the settings name none: the installation's (share/quvdiag/lang
// beside the code), or in a build tree the build's.
std::filesystem::path defaultCatalogueFolder();

// Language from $LANG ("de_DE.UTF-8" → "de"); "en" when unset or not shipped.
std::string languageFromEnvironment();

}  // namespace quv::platform
