/*
 * Settles a command's database by trying the option first, then the settings, and throws
 * UsageError when both are unset.
 */
#include "historiandb.h"

#include <filesystem>

#include "commands.h"

namespace quv::cli {

historian::DatabaseUrl databaseOf(const std::optional<std::string>& option, const historian::HistorianSettings& settings,
                                  const char* command)
{
    // A given option is final: the settings are not consulted after it.
    if (option) return historian::parseDatabaseUrl(*option, std::filesystem::current_path());
    if (settings.database) return *settings.database;
    throw UsageError{std::string(command) + " needs --db URL (or [History] Database= in the settings)"};
}

}  // namespace quv::cli
