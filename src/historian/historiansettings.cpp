/*
 * Fills a HistorianSettings from the defaults, replacing a field just where its key has text, so
 * that an unreadable file, read as empty text, leaves the defaults standing.
 */
#include "historian/historiansettings.h"

#include <charconv>

#include "platform/settings.h"
#include "platform/textfile.h"
#include "support/failure.h"

namespace quv::historian {

HistorianSettings loadHistorianSettings(const std::filesystem::path& settingsFile)
{
    HistorianSettings s;
    std::string bytes;
    if (!platform::readFileQuietly(settingsFile, platform::limits::kSettings, bytes)) bytes.clear();
    const auto value = [&](std::string_view key) { return platform::settingsValue(bytes, "History", key); };
    const auto folder = std::filesystem::absolute(settingsFile).parent_path().lexically_normal();
    if (const std::string db = value("Database"); !db.empty()) s.database = parseDatabaseUrl(db, folder);
    if (const std::string days = value("KeepDays"); !days.empty()) {
        int n = 0;
        const auto [end, ec] = std::from_chars(days.data(), days.data() + days.size(), n);
        // from_chars stops at the first character that is no digit: for "90d" it reads 90 and
        // leaves end before the d, so the end check refuses it. ec covers text without a number
        // and one too large for int.
        if (ec != std::errc{} || end != days.data() + days.size() || n < 1 || n > kLongestKeepDays)
            throw Failure(errInvalidProperty, standardDescription(errInvalidProperty) + ": KeepDays=" + days + " in " +
                                                  settingsFile.string() + " (1 to " + std::to_string(kLongestKeepDays) +
                                                  ")");
        s.keepDays = n;
    }
    return s;
}

}  // namespace quv::historian
