/*
 * Answers from the build's defines whether MQTT and Sparkplug B are there, and passes the real
 * work to the table from mqttSide().
 */
#include "hostmqtt.h"

#include "mqttside.h"

namespace quv::host {

#ifdef QUVDIAG_WITH_MQTT
bool mqttBuiltIn() noexcept { return true; }
#else
bool mqttBuiltIn() noexcept { return false; }
#endif

#ifdef QUVDIAG_WITH_SPARKPLUG
bool sparkplugBuiltIn() noexcept { return true; }
#else
bool sparkplugBuiltIn() noexcept { return false; }
#endif

// runHost calls this before it makes any window, so a module that cannot be loaded is reported
// early.
std::shared_ptr<const MqttSide> loadMqttSide(const std::filesystem::path& settingsFile, bool sparkplug)
{
    return mqttSide().load(settingsFile, sparkplug);
}

void publishCell(HostWindow& window, const MqttSide& mqtt) { mqttSide().publishCell(window, mqtt); }

int runPlant(const HostCommandLine& commandLine, const MqttSide& mqtt) { return mqttSide().runPlant(commandLine, mqtt); }

}  // namespace quv::host
