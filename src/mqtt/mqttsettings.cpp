#include "mqtt/mqttsettings.h"

#include <charconv>

#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "support/failure.h"
#include "support/text.h"

namespace quv::mqtt {
namespace fs = std::filesystem;

namespace {

// Files this small hold a password; anything larger is not one.
constexpr std::uintmax_t kPasswordFileLimit = 4096;

[[noreturn]] void badValue(const std::string& key, const std::string& shown, const fs::path& file)
{
    throw Failure(errInvalidProperty, standardDescription(errInvalidProperty) + ": " + key + "=" + shown + " in " +
                                          file.string());
}

// A remark after a blank and ';' is cut, as in the [Platform] section.
std::string withoutRemark(const std::string& value)
{
    std::string_view v = trimBlanks(value);
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i] == ';' && (v[i - 1] == ' ' || v[i - 1] == '\t')) return std::string(trimBlanks(v.substr(0, i)));
    if (!v.empty() && v.front() == ';') return {};
    return std::string(v);
}

fs::path resolved(const fs::path& folder, const std::string& value)
{
    if (value.empty()) return {};
    const fs::path p(value);
    return (p.is_absolute() ? p : folder / p).lexically_normal();
}

}  // namespace

std::string whyNoCell(std::string_view text)
{
    if (text.empty()) return "the cell name is empty";
    if (text.size() > kCellNameLimit)
        return "the cell name has " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kCellNameLimit);
    if (text.find_first_of(std::string_view("/+#\0", 4)) != std::string_view::npos)
        return "the cell name holds '/', '+', '#' or NUL";
    return {};
}

bool validCell(std::string_view text) { return whyNoCell(text).empty(); }

std::string shownCut(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

MqttSettings loadMqttSettings(const fs::path& settingsFile)
{
    MqttSettings s;
    std::string bytes;
    if (!platform::readFileQuietly(settingsFile, platform::limits::kSettings, bytes)) bytes.clear();
    const platform::Codec utf8 = platform::Codec::byName("utf-8");
    const auto value = [&](std::string_view key) {
        return withoutRemark(platform::iniTextValue(bytes, "MQTT", key, utf8).value_or(std::string()));
    };
    const fs::path folder = fs::absolute(settingsFile).parent_path().lexically_normal();

    if (const std::string host = value("Host"); !host.empty()) s.host = host;
    if (const std::string port = value("Port"); !port.empty()) {
        int n = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
        if (ec != std::errc{} || end != port.data() + port.size() || n < 1 || n > 65535) badValue("Port", port, settingsFile);
        s.port = n;
    }
    if (const std::string cell = value("Cell"); !cell.empty()) {
        if (const std::string why = whyNoCell(cell); !why.empty()) badValue("Cell", shownCell(cell) + " (" + why + ")", settingsFile);
        s.cell = cell;
    }
    s.clientId = value("ClientId");
    if (s.clientId.empty()) s.clientId = "quvdiag-" + s.cell;
    s.caFile = resolved(folder, value("CAFile"));
    s.certFile = resolved(folder, value("CertFile"));
    s.keyFile = resolved(folder, value("KeyFile"));
    if (s.certFile.empty() != s.keyFile.empty())
        badValue(s.certFile.empty() ? "KeyFile" : "CertFile", value(s.certFile.empty() ? "KeyFile" : "CertFile"), settingsFile);
    s.user = value("User");
    if (const fs::path passwordFile = resolved(folder, value("PasswordFile")); !passwordFile.empty()) {
        std::string text;
        if (!platform::readFileQuietly(passwordFile, kPasswordFileLimit, text))
            badValue("PasswordFile", passwordFile.string() + " (cannot be read)", settingsFile);
        s.password = text.substr(0, text.find_first_of("\r\n"));
    }
    return s;
}

}  // namespace quv::mqtt
