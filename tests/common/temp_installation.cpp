/*
 * Builds a small installation in a temporary folder and swaps it in as the current platform,
 * putting the former one back at the end. Windows paths are mapped and text is encoded by whatever
 * platform is current, so the helpers work on this installation only while it stays installed. The
 * two registry values are kept as members, and setting either one writes the registry file anew.
 */
#include "common/temp_installation.h"

#include <system_error>

#include "platform/logger.h"
#include "platform/platform.h"
#include "platform/textfile.h"

namespace quv::test {
namespace fs = std::filesystem;

namespace {

// .reg string data: backslashes and quotes are escaped.
std::string regQuoted(std::string_view text)
{
    // C:\DOV becomes "C:\\DOV", with the surrounding quotes included.
    std::string r = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') r += '\\';
        r += c;
    }
    return r + "\"";
}

}  // namespace

TempInstallation::TempInstallation() : folder_("quvdiag-test"), root_(folder_.path())
{
    fs::create_directories(driveC() / "DOV");
    folder_.write("quvdiag.conf",
               "[Platform]\n"
               "Registry=registry.reg\n"
               "DriveC=c\n"
               "Language=keys\n"
               "Codec=windows-1252\n");
    previous_ = platform::install(
        std::make_unique<platform::Platform>(platform::loadPlatformSettings(root_ / "quvdiag.conf")));
    // Comes after install because writeRegistry asks the current platform for the registry's path
    // and codec.
    rewriteRegistry();
}

TempInstallation::~TempInstallation()
{
    // The folder goes after the platform that uses it.
    platform::install(std::move(previous_));
}

fs::path TempInstallation::native(std::string_view windowsPath) const
{
    return platform::current().mapPath(windowsPath);
}

void TempInstallation::setInstallDir(std::optional<std::string> dir)
{
    installDir_ = std::move(dir);
    rewriteRegistry();
}

void TempInstallation::setCustomer(std::optional<std::string> customer)
{
    customer_ = std::move(customer);
    rewriteRegistry();
}

void TempInstallation::writeRegistry(std::string_view regText)
{
    folder_.write(platform::current().settings().registry, platform::current().codec().fromUtf8(regText));
}

void TempInstallation::rewriteRegistry()
{
    // The text is built from the two members alone, so whatever a test put there through
    // writeRegistry is replaced; a nullopt value gets no line, while an empty string is written as
    // "".
    std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n";
    if (installDir_) text += "\"InstallationDir\"=" + regQuoted(*installDir_) + "\r\n";
    if (customer_) text += "\"Customer\"=" + regQuoted(*customer_) + "\r\n";
    writeRegistry(text);
}

void TempInstallation::writeFile(std::string_view windowsPath, std::string_view text) const
{
    folder_.write(native(windowsPath), platform::current().codec().fromUtf8(text));
}

std::string TempInstallation::readFile(std::string_view windowsPath) const
{
    // The tests' own files: any size a test writes.
    return platform::readTextFile(std::string(windowsPath), std::size_t{1} << 30);
}

bool TempInstallation::exists(std::string_view windowsPath) const
{
    std::error_code ec;
    return fs::exists(native(windowsPath), ec);
}

void TempInstallation::createLogFile() const
{
    // Also empties a log that already exists, since TempFolder::write truncates.
    writeFile(logPath(), "");
}

std::string TempInstallation::logText() const
{
    return exists(logPath()) ? readFile(logPath()) : std::string();
}

void TempInstallation::removeLogFile() const
{
    // A log that does not exist is no error here; other failures to remove it throw.
    fs::remove(native(logPath()));
}

std::string_view TempInstallation::logPath() const
{
    return cLogger::logFilePath();
}

}  // namespace quv::test
