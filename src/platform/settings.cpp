#include "platform/settings.h"

#include <cstdlib>

#include "platform/codec.h"
#include "platform/fileio_p.h"
#include "platform/inifile_p.h"
#include "platform/installation.h"
#include "platform/settings_p.h"
#include "support/failure.h"
#include "support/text.h"

#ifndef QUVDIAG_CATALOGUE_DIR
#error "QUVDIAG_CATALOGUE_DIR names the installed catalogue folder"
#endif

namespace quv::platform {
namespace fs = std::filesystem;

namespace {

const fs::path kDefaultDriver = "/usr/lib/quvdiag/libquvfunc-emu.so";

// The driver emulator of the installation, else the one of the system's installation.
fs::path defaultDriver()
{
    const auto& installation = currentInstallation();
    std::error_code ec;
    if (installation && fs::exists(installation->driver, ec)) return installation->driver;
    return kDefaultDriver;
}

// The profile engine keeps "value   ; remark" whole (a profile value runs to the line end); the
// settings file is ours and documents its keys with such remarks, so they are cut here. A remark starts at a
// ';' at the start of the value or after a blank. A quoted value is taken as quoted, so a
// path may hold " ;".
std::string withoutRemark(std::string value)
{
    const std::string_view v = trimBlanks(value);
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
        const auto close = v.find(v.front(), 1);
        if (close != std::string_view::npos) return std::string(v.substr(1, close - 1));
    }
    std::size_t cut = v.size();
    if (!v.empty() && v.front() == ';') cut = 0;
    for (std::size_t i = 1; i < v.size() && cut == v.size(); ++i)
        if (v[i] == ';' && (v[i - 1] == ' ' || v[i - 1] == '\t')) cut = i;
    return std::string(trimBlanks(v.substr(0, cut)));
}

fs::path resolved(const fs::path& folder, const std::string& value, const fs::path& fallback)
{
    if (value.empty()) return fallback;
    const fs::path p(value);
    return (p.is_absolute() ? p : folder / p).lexically_normal();
}

}  // namespace

PlatformSettings loadPlatformSettings(const std::optional<fs::path>& explicitFile)
{
    PlatformSettings s;
    const detail::SettingsLocation location = detail::locateSettings(explicitFile);
    s.file = location.file;
    const bool named = location.named;

    std::string bytes;
    switch (detail::readWholeFile(s.file, bytes)) {
    case detail::ReadResult::Ok: break;
    case detail::ReadResult::Missing:
        if (named) throw Failure(errFileNotFound, "Platform settings file not found: " + s.file.string());
        bytes.clear();
        break;
    case detail::ReadResult::Failed:
        throw Failure(errPathFileAccess, "Platform settings file cannot be read: " + s.file.string());
    }

    // Paths in the file are native and may hold any character: the file is read as UTF-8.
    const Codec utf8 = Codec::byName("utf-8");
    const auto value = [&](std::string_view key) {
        return withoutRemark(detail::profileValue(bytes, "Platform", key, utf8, false).value_or(std::string()));
    };
    const fs::path folder = fs::absolute(s.file).parent_path().lexically_normal();

    s.registry = resolved(folder, value("Registry"), folder / "registry.reg");
    s.driveC = resolved(folder, value("DriveC"), folder / "c");
    s.driver = resolved(folder, value("Driver"), defaultDriver());
    const std::string catalogues = value("Catalogues");
    s.catalogues = resolved(folder, catalogues, defaultCatalogueFolder());
    // A settings file copied away from the tree it was written for (the example cell names the
    // source tree's catalogues) still finds texts: a relative folder that is not there gives
    // way to the installation's own, never to a folder elsewhere. An absolute one is meant.
    std::error_code ec;
    if (!catalogues.empty() && fs::path(catalogues).is_relative() && !fs::is_directory(s.catalogues, ec)) {
        const fs::path fallback = defaultCatalogueFolder();
        s.warnings.push_back("Language catalogue folder not found: " + s.catalogues.string() + " (Catalogues= in " +
                             s.file.string() + "); using " + fallback.string());
        s.catalogues = fallback;
    }
    s.language = value("Language");
    if (s.language.empty()) s.language = languageFromEnvironment();

    const std::string codec = value("Codec");
    if (!codec.empty()) {
        try {
            s.codec = Codec::byName(codec).name();
        } catch (const Failure& f) {
            throw Failure(f.number(), f.description() + " in " + s.file.string());
        }
    }
    return s;
}

fs::path defaultCatalogueFolder()
{
    const auto& installation = currentInstallation();
    return installation ? installation->catalogues : fs::path(QUVDIAG_CATALOGUE_DIR);
}

std::string languageFromEnvironment()
{
    const char* lang = std::getenv("LANG");
    if (!lang) return "en";
    // "de_DE.UTF-8", "de.UTF-8", "de_DE@euro": the language is what precedes the territory,
    // the character set and the modifier.
    const std::string_view v(lang);
    const std::string code = toLowerAscii(v.substr(0, v.find_first_of("_.@")));
    for (const char* known : {"de", "en", "keys"})
        if (code == known) return code;
    return "en";
}

}  // namespace quv::platform
