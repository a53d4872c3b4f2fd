#pragma once
// The [History] section of the platform settings file: where the plant's history is kept and for
// how long.
//
//   [History]
//   Database=sqlite:/var/lib/quvdiag/history.db   ; or postgresql://USER@HOST:PORT/DB (databaseurl.h)
//   KeepDays=90                                     ; events older than this are removed, 1 to 36500
//
// A relative sqlite path is relative to the settings file's folder.
#include <filesystem>
#include <optional>

#include "historian/databaseurl.h"

namespace quv::historian {

inline constexpr int kDefaultKeepDays = 90;
inline constexpr int kLongestKeepDays = 36500;

struct HistorianSettings {
    std::optional<DatabaseUrl> database;  // none when Database= is empty or missing
    int keepDays = kDefaultKeepDays;
};

// Reads [History] of the settings file (a missing file or section gives the defaults). A value it
// cannot take fails with 380 naming key and file.
HistorianSettings loadHistorianSettings(const std::filesystem::path& settingsFile);

}  // namespace quv::historian
