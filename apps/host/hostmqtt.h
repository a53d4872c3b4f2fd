#pragma once
// The operator program's MQTT side: publishing the cell (--publish) and the plant view
// (--watch). Built only where the MQTT library is; elsewhere mqttBuiltIn() is false and the
// command line refuses both options, so nothing else here is reached.
#include <filesystem>
#include <memory>

namespace quv::host {

struct HostCommandLine;
class HostWindow;

bool mqttBuiltIn() noexcept;

// The [MQTT] section of a settings file, read before anything starts.
struct MqttSide;
// Fails (quv::Failure) when the section cannot be read.
std::shared_ptr<const MqttSide> loadMqttSide(const std::filesystem::path& settingsFile);

// Publishes window's cell to the broker from now on; fails (quv::Failure) when the publisher
// cannot be set up.
void publishCell(HostWindow& window, const MqttSide& mqtt);

// --watch: the plant view until it closes, or its snapshot. The exit code.
int runPlant(const HostCommandLine& commandLine, const MqttSide& mqtt);

}  // namespace quv::host
