/*
 * Turns the keys of the [MQTT] section into an MqttSettings, checking them on the way. Host, port
 * and cell keep the struct's defaults when their key is empty. A refused value leaves through
 * badValue, which throws, so a caller gets complete settings or none. The cell is settled before
 * the client id that may be derived from it.
 */
#include "mqtt/mqttsettings.h"

#include <charconv>

#include "mqtt/settingsfile_p.h"
#include "platform/textfile.h"

namespace quv::mqtt {
namespace fs = std::filesystem;

namespace {

// Files this small hold a password; anything larger is not one.
constexpr std::uintmax_t kPasswordFileLimit = 4096;

}  // namespace

std::string whyNoCell(std::string_view text)
{
    if (text.empty()) return "the cell name is empty";
    if (text.size() > kCellNameLimit)
        return "the cell name has " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kCellNameLimit);
    // The length 4 is given because the set ends in NUL, which a view made from the plain literal
    // would lose.
    if (text.find_first_of(std::string_view("/+#\0", 4)) != std::string_view::npos)
        return "the cell name holds '/', '+', '#' or NUL";
    return {};
}

bool validCell(std::string_view text) { return whyNoCell(text).empty(); }

std::string shownCut(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return std::string(text);
    // Steps back over UTF-8 continuation bytes: if a two-byte character fills bytes 63 and 64, a
    // limit of 64 cuts at 63 and drops it whole.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

MqttSettings loadMqttSettings(const fs::path& settingsFile)
{
    MqttSettings s;
    const detail::SettingsSection section(settingsFile, "MQTT");
    const auto value = [&](std::string_view key) { return section.value(key); };

    if (const std::string host = value("Host"); !host.empty()) s.host = host;
    if (const std::string port = value("Port"); !port.empty()) {
        int n = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
        // The end check refuses trailing text: from_chars alone would take 1883x as 1883.
        if (ec != std::errc{} || end != port.data() + port.size() || n < 1 || n > 65535) section.badValue("Port", port);
        s.port = n;
    }
    if (const std::string cell = value("Cell"); !cell.empty()) {
        if (const std::string why = whyNoCell(cell); !why.empty()) section.badValue("Cell", shownCell(cell) + " (" + why + ")");
        s.cell = cell;
    }
    s.clientId = value("ClientId");
    if (s.clientId.empty()) s.clientId = "quvdiag-" + s.cell;
    s.caFile = section.path("CAFile");
    s.certFile = section.path("CertFile");
    s.keyFile = section.path("KeyFile");
    // Exactly one of the two is set here, and the failure names that one.
    if (s.certFile.empty() != s.keyFile.empty())
        section.badValue(s.certFile.empty() ? "KeyFile" : "CertFile", value(s.certFile.empty() ? "KeyFile" : "CertFile"));
    s.user = value("User");
    if (const fs::path passwordFile = section.path("PasswordFile"); !passwordFile.empty()) {
        std::string text;
        if (!platform::readFileQuietly(passwordFile, kPasswordFileLimit, text))
            section.badValue("PasswordFile", passwordFile.string() + " (cannot be read)");
        // Without a line break find_first_of gives npos, and substr keeps the whole text.
        s.password = text.substr(0, text.find_first_of("\r\n"));
    }
    return s;
}

}  // namespace quv::mqtt
