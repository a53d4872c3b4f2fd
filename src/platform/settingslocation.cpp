#include <cstdlib>

#include "platform/installation.h"
#include "platform/settings.h"
#include "platform/settings_p.h"

namespace quv::platform {
namespace fs = std::filesystem;

namespace detail {

// The one place the environment variable is read.
SettingsLocation locateSettings(const std::optional<std::filesystem::path>& explicitFile)
{
    if (explicitFile && !explicitFile->empty()) return {*explicitFile, true};
    const char* env = std::getenv(kSettingsVariable);
    if (env && *env) return {env, true};
    // An installation under another prefix than /usr keeps its settings in its own sysconfdir.
    const auto& installation = currentInstallation();
    std::error_code ec;
    if (installation && fs::exists(installation->settingsFile, ec)) return {installation->settingsFile, false};
    return {"/etc/quvdiag/quvdiag.conf", false};
}

}  // namespace detail

std::filesystem::path settingsFileLocation(const std::optional<std::filesystem::path>& explicitFile)
{
    return detail::locateSettings(explicitFile).file;
}

}  // namespace quv::platform
