#pragma once
// A temporary installation for tests: a folder with a drive C, a registry file and platform
// settings pointing at them, installed as the current platform for the fixture's lifetime.
//
// The registry starts with InstallationDir = "C:\DOV" under SOFTWARE\Jormwerk\Version and no
// Customer value; the language library is left as it is.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/temp_folder.h"

namespace quv::platform {
class Platform;
}

namespace quv::test {

class TempInstallation {
public:
    TempInstallation();
    ~TempInstallation();
    TempInstallation(const TempInstallation&) = delete;
    TempInstallation& operator=(const TempInstallation&) = delete;

    const std::filesystem::path& root() const noexcept { return root_; }
    std::filesystem::path driveC() const { return root_ / "c"; }
    // Native path of a Windows path through the installed platform.
    std::filesystem::path native(std::string_view windowsPath) const;

    // Registry values under SOFTWARE\Jormwerk\Version; nullopt removes the value.
    void setInstallDir(std::optional<std::string> dir);
    void setCustomer(std::optional<std::string> customer);
    // Replaces the whole registry file with regText (UTF-8, written in the platform codec).
    void writeRegistry(std::string_view regText);

    // Writes UTF-8 text (encoded in the platform codec) to a Windows or native path, creating
    // folders; reads it back as UTF-8.
    void writeFile(std::string_view windowsPath, std::string_view text) const;
    std::string readFile(std::string_view windowsPath) const;
    bool exists(std::string_view windowsPath) const;

    // The log file "C:\DOV\ROBOTER\LOG\QuvLog.TXT": create it empty (with its folders), read
    // it (empty when it does not exist; use exists to tell), remove it.
    void createLogFile() const;
    std::string logText() const;
    void removeLogFile() const;
    std::string_view logPath() const;

private:
    void rewriteRegistry();
    TempFolder folder_;
    std::filesystem::path root_;
    std::unique_ptr<platform::Platform> previous_;
    std::optional<std::string> installDir_ = std::string("C:\\DOV");
    std::optional<std::string> customer_;
};

}  // namespace quv::test
