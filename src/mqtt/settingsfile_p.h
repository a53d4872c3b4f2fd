#pragma once
// Reading one section of the platform settings file, as the [MQTT] and [Sparkplug] readers do:
// the file's text read once, each value trimmed and its remark cut.
#include <filesystem>
#include <string>
#include <string_view>

namespace quv::mqtt::detail {

class SettingsSection {
public:
    // A missing or unreadable file reads as an empty one: every key gives its default.
    SettingsSection(const std::filesystem::path& settingsFile, std::string section);

    // The key's value; empty when it is missing. A remark after a blank and ';' is cut.
    std::string value(std::string_view key) const;
    // A path value made absolute against the settings file's folder; empty when none.
    std::filesystem::path path(std::string_view key) const;
    const std::filesystem::path& file() const noexcept { return file_; }

    // Fails with 380: "Invalid property value: KEY=SHOWN in FILE".
    [[noreturn]] void badValue(const std::string& key, const std::string& shown) const;

private:
    std::filesystem::path file_;
    std::filesystem::path folder_;
    std::string section_;
    std::string bytes_;
};

}  // namespace quv::mqtt::detail
