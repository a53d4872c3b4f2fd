#pragma once
// The platform settings file: where the substitutes of the Windows platform pieces are found.
//
//   [Platform]
//   Registry=registry.reg     ; the registry substitute (.reg text)
//   DriveC=c                  ; the native folder that stands for drive C:
//   Driver=/usr/lib/quvdiag/libquvfunc-emu.so
//   Language=de               ; a catalogue's name (de, en, ...) or keys; empty = from the environment
//   Catalogues=../data/lang   ; folder of the PO catalogues; empty = the installed ones
//   Codec=windows-1252        ; codec of installation files (INI, simulation file, log)
//   DriverChannel=worker      ; direct, worker or isolated (driverchannel.h)
//   DriverDeadline=25         ; ms a QuvGetNodes or QuvRead may take
//   DriverStartDeadline=1000  ; ms a QuvInit or QuvDeInit may take
//   DriverHelper=             ; the isolated kind's helper; empty = the installation's
//   DriverRestartDelay=200    ; ms before an ended helper is first started again
//   LogLimit=4 MiB            ; size of the log file before it is rotated (bytes, KiB, MiB); 0: none
//   HistorySize=10000         ; events the change history keeps (docs/history.md)
//   VncPasswordFile=vnc.passwd ; VNC password file (vncpasswd -f >FILE) of the operator
//                             ; program's VNC service; empty = none, and then it serves nothing
//
// Relative paths are relative to the settings file's folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driverchannel.h"

namespace quv::platform {

inline constexpr std::uintmax_t kDefaultLogLimit = std::uintmax_t{4} << 20;

struct PlatformSettings {
    std::filesystem::path file;        // the settings file read (may not exist: defaults)
    std::filesystem::path registry;    // absolute
    std::filesystem::path driveC;      // absolute
    std::filesystem::path driver;      // absolute
    std::string language;              // "de", "en", "keys", ...; resolved, never empty
    std::filesystem::path catalogues;  // absolute
    std::string codec = "windows-1252";
    DriverChannelSettings driverChannel;  // the helper path absolute when given
    // When a line would take the log file past this size, the file becomes QuvLog.TXT.1 (the
    // one kept before it is dropped) and the line starts a new file. 0: the log grows unbounded.
    std::uintmax_t logLimit = kDefaultLogLimit;
    std::filesystem::path vncPasswordFile;  // absolute, empty when none is named
    // How many events the change history keeps (HistorySize=, 1 to 1,000,000).
    std::size_t historySize = 10000;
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
// description naming the file. An unknown codec or a LogLimit that is no size fails with 5.
// Values may carry a remark after a blank and ';', as above. A driver channel key with a value it
// cannot take (an unknown kind, a time that is no whole number of milliseconds from 1 up) fails
// with 380 naming key and file.
PlatformSettings loadPlatformSettings(const std::optional<std::filesystem::path>& explicitFile);

// The value of key in section of a settings file's text (UTF-8) as the reader above takes its
// own: blanks trimmed, a remark after a blank and ';' cut, a quoted value taken as quoted; empty
// when the key is missing. For the sections of the other parts ([History], say).
std::string settingsValue(std::string_view fileBytes, std::string_view section, std::string_view key);

// The catalogue folder used when the settings name none: the installation's (share/quvdiag/lang
// beside the code), or in a build tree the build's.
std::filesystem::path defaultCatalogueFolder();

// The pseudo-language that answers every key with the key itself (catalogue.h).
inline constexpr const char* kKeysLanguageName = "keys";

// The languages with a catalogue in the folder: the names of its <language>.po files, sorted.
std::vector<std::string> availableLanguages(const std::filesystem::path& catalogues);

// The language of the environment among those with a catalogue in the folder (and "keys"), as
// gettext chooses: the first of $LANGUAGE's list ("fr:de") that has one, else the locale of
// messages, the first set of $LC_ALL, $LC_MESSAGES and $LANG ("de_DE.UTF-8" → de_DE.po, else
// de.po); "en" when that has none (C, POSIX, a language not installed) or nothing is set.
std::string languageFromEnvironment(const std::filesystem::path& catalogues);

}  // namespace quv::platform
