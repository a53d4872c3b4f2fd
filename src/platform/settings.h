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
//   LogLimit=4 MiB            ; size of the log file before it is rotated (bytes, KiB, MiB); 0: none
//
// Relative paths are relative to the settings file's folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quv::platform {

inline constexpr std::uintmax_t kDefaultLogLimit = std::uintmax_t{4} << 20;

struct PlatformSettings {
    std::filesystem::path file;        // the settings file read (may not exist: defaults)
    std::filesystem::path registry;    // absolute
    std::filesystem::path driveC;      // absolute
    std::filesystem::path driver;      // absolute
    std::string language;              // "de", "en", "keys"; resolved, never empty
    std::filesystem::path catalogues;  // absolute
    std::string codec = "windows-1252";
    // When a line would take the log file past this size, the file becomes QuvLog.TXT.1 (the
    // one kept before it is dropped) and the line starts a new file. 0: the log grows unbounded.
    std::uintmax_t logLimit = kDefaultLogLimit;
};

// The environment variable naming the settings file.
inline constexpr const char* kSettingsVariable = "QUVDIAG_CONFIG";

// Which file to read: explicit (from --config), else $QUVDIAG_CONFIG, else
// /etc/quvdiag/quvdiag.conf.
std::filesystem::path settingsFileLocation(const std::optional<std::filesystem::path>& explicitFile);

// Reads the settings. A missing file at the default location gives the defaults; a file that
// was named explicitly (option or environment) and cannot be read fails with 53 / 75 and a
// description naming the file. An unknown codec or a LogLimit that is no size fails with 5. Values may carry a remark after
// a blank and ';', as above.
PlatformSettings loadPlatformSettings(const std::optional<std::filesystem::path>& explicitFile);

// The catalogue folder of the build, used when the settings name none.
std::filesystem::path defaultCatalogueFolder();

// Language from $LANG ("de_DE.UTF-8" → "de"); "en" when unset or not shipped.
std::string languageFromEnvironment();

}  // namespace quv::platform
