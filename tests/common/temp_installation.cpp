#include "common/temp_installation.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/logger.h"
#include "platform/platform.h"
#include "platform/textfile.h"

namespace quv::test {
namespace fs = std::filesystem;

namespace {

fs::path makeTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quvdiag-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return pattern;
}

void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// .reg string data: backslashes and quotes are escaped.
std::string regQuoted(std::string_view text)
{
    std::string r = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') r += '\\';
        r += c;
    }
    return r + "\"";
}

// Tests chmod files and folders read-only; give the owner back write access so that the
// folder can be removed also when the tests do not run as root.
void makeRemovable(const fs::path& root)
{
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

}  // namespace

TempInstallation::TempInstallation() : root_(makeTempFolder())
{
    fs::create_directories(driveC() / "DOV");
    writeBytes(root_ / "quvdiag.conf",
               "[Platform]\n"
               "Registry=registry.reg\n"
               "DriveC=c\n"
               "Language=keys\n"
               "Codec=windows-1252\n");
    previous_ = platform::install(
        std::make_unique<platform::Platform>(platform::loadPlatformSettings(root_ / "quvdiag.conf")));
    rewriteRegistry();
}

TempInstallation::~TempInstallation()
{
    platform::install(std::move(previous_));
    makeRemovable(root_);
    std::error_code ec;
    fs::remove_all(root_, ec);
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
    writeBytes(platform::current().settings().registry, platform::current().codec().fromUtf8(regText));
}

void TempInstallation::rewriteRegistry()
{
    std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n";
    if (installDir_) text += "\"InstallationDir\"=" + regQuoted(*installDir_) + "\r\n";
    if (customer_) text += "\"Customer\"=" + regQuoted(*customer_) + "\r\n";
    writeRegistry(text);
}

void TempInstallation::writeFile(std::string_view windowsPath, std::string_view text) const
{
    const fs::path file = native(windowsPath);
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    writeBytes(file, platform::current().codec().fromUtf8(text));
}

std::string TempInstallation::readFile(std::string_view windowsPath) const
{
    return platform::readTextFile(std::string(windowsPath));
}

bool TempInstallation::exists(std::string_view windowsPath) const
{
    std::error_code ec;
    return fs::exists(native(windowsPath), ec);
}

void TempInstallation::createLogFile() const
{
    writeFile(logPath(), "");
}

std::string TempInstallation::logText() const
{
    return exists(logPath()) ? readFile(logPath()) : std::string();
}

void TempInstallation::removeLogFile() const
{
    fs::remove(native(logPath()));
}

std::string_view TempInstallation::logPath() const
{
    return cLogger::logFilePath();
}

}  // namespace quv::test
