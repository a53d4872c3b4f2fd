#include "platform/settings.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/codec.h"
#include "platform/fileio_p.h"
#include "platform/inifile_p.h"
#include "platform/installation.h"
#include "platform/settings_p.h"
#include "platform/textfile.h"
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

// "4194304", "4096 KiB", "4 MiB" (letter case ignored, blanks between allowed); nullopt for
// anything else or a size beyond 1 TiB.
std::optional<std::uintmax_t> sizeValue(std::string_view text)
{
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 13) return std::nullopt;
    std::uintmax_t n = std::stoull(std::string(text.substr(0, digits)));
    const std::string_view unit = trimBlanks(text.substr(digits));
    if (equalsIgnoreCase(unit, "KiB") || equalsIgnoreCase(unit, "K")) n <<= 10;
    else if (equalsIgnoreCase(unit, "MiB") || equalsIgnoreCase(unit, "M")) n <<= 20;
    else if (!unit.empty()) return std::nullopt;
    if (n > (std::uintmax_t{1} << 40)) return std::nullopt;
    return n;
}

[[noreturn]] void badValue(std::string_view key, const std::string& value, const fs::path& file)
{
    throw Failure(errInvalidProperty, standardDescription(errInvalidProperty) + ": " + std::string(key) + "=" + value +
                                          " in " + file.string());
}

// A time in milliseconds, 1 up to an hour; empty keeps the default.
std::chrono::milliseconds milliseconds(std::string_view key, const std::string& value, std::chrono::milliseconds fallback,
                                       const fs::path& file)
{
    if (value.empty()) return fallback;
    long long ms = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
    if (ec != std::errc{} || end != value.data() + value.size() || ms < 1 || ms > 3'600'000) badValue(key, value, file);
    return std::chrono::milliseconds(ms);
}

DriverChannelKind channelKind(const std::string& value, const fs::path& file)
{
    const std::string v = toLowerAscii(value);
    if (v.empty() || v == "worker") return DriverChannelKind::Worker;
    if (v == "direct") return DriverChannelKind::Direct;
    if (v == "isolated") return DriverChannelKind::Isolated;
    badValue("DriverChannel", value, file);
}

}  // namespace

std::string settingsValue(std::string_view fileBytes, std::string_view section, std::string_view key)
{
    return withoutRemark(detail::profileValue(fileBytes, section, key, Codec::byName("utf-8"), false).value_or(std::string()));
}

PlatformSettings loadPlatformSettings(const std::optional<fs::path>& explicitFile)
{
    PlatformSettings s;
    const detail::SettingsLocation location = detail::locateSettings(explicitFile);
    s.file = location.file;
    const bool named = location.named;

    std::string bytes;
    switch (detail::readWholeFile(s.file, bytes, limits::kSettings)) {
    case detail::ReadResult::Ok: break;
    case detail::ReadResult::Missing:
        if (named) throw Failure(errFileNotFound, "Platform settings file not found: " + s.file.string());
        bytes.clear();
        break;
    case detail::ReadResult::NotRegular:
        throw Failure(errPathFileAccess, "Platform settings file is not a regular file: " + s.file.string());
    case detail::ReadResult::TooLarge:
        throw Failure(errFileTooLarge, "Platform settings file too large: " + s.file.string() + " (over " +
                                           limitText(limits::kSettings) + ")");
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
    s.vncPasswordFile = resolved(folder, value("VncPasswordFile"), {});
    s.language = value("Language");
    if (s.language.empty()) s.language = languageFromEnvironment(s.catalogues);

    DriverChannelSettings& channel = s.driverChannel;
    channel.kind = channelKind(value("DriverChannel"), s.file);
    channel.deadlines.call = milliseconds("DriverDeadline", value("DriverDeadline"), channel.deadlines.call, s.file);
    channel.deadlines.start =
        milliseconds("DriverStartDeadline", value("DriverStartDeadline"), channel.deadlines.start, s.file);
    channel.restartDelay = milliseconds("DriverRestartDelay", value("DriverRestartDelay"), channel.restartDelay, s.file);
    channel.helper = resolved(folder, value("DriverHelper"), {});
    if (const std::string n = value("HistorySize"); !n.empty()) {
        std::size_t size = 0;
        const auto parsed = std::from_chars(n.data(), n.data() + n.size(), size);
        if (parsed.ec != std::errc{} || parsed.ptr != n.data() + n.size() || size < 1 || size > 1'000'000)
            badValue("HistorySize", n, s.file);
        s.historySize = size;
    }
    if (const std::string limit = value("LogLimit"); !limit.empty()) {
        const auto size = sizeValue(limit);
        if (!size) throw Failure(errInvalidCall, "LogLimit '" + limit + "' is no size (bytes, KiB, MiB) in " + s.file.string());
        s.logLimit = *size;
    }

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

std::vector<std::string> availableLanguages(const fs::path& catalogues)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(catalogues, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".po" && !p.stem().empty() && it->is_regular_file(ec)) found.push_back(p.stem().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string languageFromEnvironment(const fs::path& catalogues)
{
    const std::vector<std::string> available = availableLanguages(catalogues);
    // "de_DE.UTF-8", "de.UTF-8", "de_DE@euro": a catalogue for the language and territory, else
    // for the language, which is what precedes the territory, the character set and the modifier.
    const auto catalogueFor = [&](std::string_view locale) -> std::optional<std::string> {
        const std::string_view withTerritory = locale.substr(0, locale.find_first_of(".@"));
        for (const std::string_view code : {withTerritory, locale.substr(0, locale.find_first_of("_.@"))}) {
            if (code.empty()) continue;
            if (equalsIgnoreCase(code, kKeysLanguageName)) return std::string(kKeysLanguageName);
            for (const auto& a : available)
                if (equalsIgnoreCase(code, a)) return a;
        }
        return std::nullopt;
    };
    const auto variable = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string_view(v ? v : "");
    };
    // LANGUAGE is a list of preferences ("fr:de"): its first language with a catalogue wins;
    // none there leaves the choice to the locale.
    std::string_view list = variable("LANGUAGE");
    while (!list.empty()) {
        const auto colon = list.find(':');
        if (const auto found = catalogueFor(list.substr(0, colon))) return *found;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    // The locale of messages: the first of these that is set decides, also for a language
    // without a catalogue (C, POSIX, one not shipped), which reads English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string_view locale = variable(name);
        if (locale.empty()) continue;
        return catalogueFor(locale).value_or("en");
    }
    return "en";
}

}  // namespace quv::platform
