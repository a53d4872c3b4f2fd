#pragma once
// The operator program's MQTT side: publishing the cell (--publish) and the plant view
// (--watch). Built only where the MQTT library is; elsewhere mqttBuiltIn() is false and the
// command line refuses both options, so nothing else here is reached. In a build on the shared
// core the side is a module of its own, loaded by the first call below (mqttside.h): a start
// without --publish or --watch never loads it.
#include <filesystem>
#include <memory>

namespace quv::host {

struct HostCommandLine;
class HostWindow;

bool mqttBuiltIn() noexcept;
// Whether the cell can be a Sparkplug B edge node (libprotobuf); never without MQTT.
bool sparkplugBuiltIn() noexcept;

// The [MQTT] section of a settings file, and with sparkplug its [Sparkplug] section, read before
// anything starts.
struct MqttSide;
// Fails (quv::Failure) when a section cannot be read (a missing [Sparkplug] GroupId), or when
// the side's module cannot be loaded.
std::shared_ptr<const MqttSide> loadMqttSide(const std::filesystem::path& settingsFile, bool sparkplug = false);

// Publishes window's cell to the broker from now on, also as a Sparkplug B edge node where the
// side has its section; fails (quv::Failure) when a publisher cannot be set up.
void publishCell(HostWindow& window, const MqttSide& mqtt);

// --watch: the plant view until it closes, or its snapshot. The exit code.
int runPlant(const HostCommandLine& commandLine, const MqttSide& mqtt);

}  // namespace quv::host
