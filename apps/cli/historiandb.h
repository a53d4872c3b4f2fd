#pragma once
// The database of the historian's commands: --db URL, else [History] Database= of the settings.
#include <optional>
#include <string>

#include "historian/databaseurl.h"
#include "historian/historiansettings.h"

namespace quv::cli {

// The database named by option (relative to the working folder) or by the settings (relative
// to their folder); wrong usage when neither names one.
historian::DatabaseUrl databaseOf(const std::optional<std::string>& option, const historian::HistorianSettings& settings,
                                  const char* command);

}  // namespace quv::cli
