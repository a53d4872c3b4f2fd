/*
 * Checks ids for use in a topic and fills the Sparkplug settings from their section, taking the
 * client id from the MQTT settings where none is given.
 */
#include "mqtt/sparkplugsettings.h"

#include "mqtt/settingsfile_p.h"
#include "support/text.h"

namespace quv::mqtt {

std::string whyNoSparkplugId(std::string_view text)
{
    if (text.empty()) return "it is empty";
    if (!isUtf8(text)) return "it is not UTF-8";
    // The length of 4 brings the NUL into the set; without it the literal would end after '#'.
    if (text.find_first_of(std::string_view("/+#\0", 4)) != std::string_view::npos) return "it holds '/', '+', '#' or NUL";
    return {};
}

SparkplugSettings loadSparkplugSettings(const std::filesystem::path& settingsFile, const MqttSettings& mqtt)
{
    const detail::SettingsSection section(settingsFile, "Sparkplug");
    SparkplugSettings s;
    s.groupId = section.value("GroupId");
    if (s.groupId.empty()) section.badValue("GroupId", " (required for Sparkplug B: the group of the edge node)");
    if (const std::string why = whyNoSparkplugId(s.groupId); !why.empty())
        section.badValue("GroupId", shownCut(s.groupId, kCellNameLimit) + " (" + why + ")");
    s.clientId = section.value("ClientId");
    // The two ids must differ, as an MQTT broker drops the older connection when a client id
    // connects again.
    if (s.clientId.empty()) s.clientId = mqtt.clientId + "-sparkplug";
    return s;
}

}  // namespace quv::mqtt
