#pragma once
// The [Sparkplug] section of the platform settings file: the cell as a Sparkplug B edge node.
// The broker, its login and TLS are those of [MQTT]; the edge node id is [MQTT] Cell.
//
//   [Sparkplug]
//   GroupId=hall2            ; required: the group of the edge node, spBv1.0/GROUP/...
//   ClientId=                ; empty: the [MQTT] ClientId followed by "-sparkplug"
#include <filesystem>
#include <string>
#include <string_view>

#include "mqtt/mqttsettings.h"

namespace quv::mqtt {

struct SparkplugSettings {
    std::string groupId;
    std::string clientId;  // resolved, never empty; not the JSON publisher's, which has a will of its own
};

// Reads [Sparkplug] of the settings file beside the [MQTT] settings read from it. A missing
// GroupId, or one that is no Sparkplug id (whyNoSparkplugId), fails with 380 naming the key
// and the file.
SparkplugSettings loadSparkplugSettings(const std::filesystem::path& settingsFile, const MqttSettings& mqtt);

// Why text cannot be a group, edge node or device id of a topic (empty when it can): not
// empty, UTF-8, no '/', '+', '#' or NUL.
std::string whyNoSparkplugId(std::string_view text);

}  // namespace quv::mqtt
