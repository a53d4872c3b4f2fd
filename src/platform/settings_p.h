#pragma once
// Where the settings file is, with whether it was named (an option or the environment) or is
// the default location. In a file of its own, so that the driver emulator finds the settings
// as the display does without linking the settings reader.
#include <filesystem>
#include <optional>

// The inside of the platform layer: not part of the shared libraries' interface.
#pragma GCC visibility push(hidden)
namespace quv::platform::detail {

struct SettingsLocation {
    std::filesystem::path file;
    bool named = false;  // by the option or the environment, not the default
};

SettingsLocation locateSettings(const std::optional<std::filesystem::path>& explicitFile);

}  // namespace quv::platform::detail
#pragma GCC visibility pop
