#pragma once
// The operator program's MQTT side behind one table of entry points: publishing the cell, the
// plant view, a remote cell's last day from the historian. The window reaches it through
// mqttSide(): linked in (the tests, a build on the core's archives), or loaded from its module
// (quvdiag-host-mqtt.so) at the first --publish or --watch, so that a start without them never
// loads libmosquitto, OpenSSL, Protocol Buffers, SQLite or libpq. hostmqtt.h is what the program
// calls; this is the contract between the program and its module.
#include <filesystem>
#include <memory>

namespace quv::host {

struct HostCommandLine;
class HostWindow;
struct MqttSide;

struct MqttSideEntry {
    // The version of the build the side comes from: a module of another build is refused, since
    // it may see the window's classes laid out otherwise.
    const char* version;
    std::shared_ptr<const MqttSide> (*load)(const std::filesystem::path& settingsFile, bool sparkplug);
    void (*publishCell)(HostWindow& window, const MqttSide& mqtt);
    int (*runPlant)(const HostCommandLine& commandLine, const MqttSide& mqtt);
};

// The side's own entry points (mqttside.cpp).
extern const MqttSideEntry kMqttSideEntry;

// The entry points as this program reaches them; fails (quv::Failure) when they cannot be
// reached (no MQTT in this build, a module that cannot be loaded, with why).
const MqttSideEntry& mqttSide();

}  // namespace quv::host

// The one symbol the module exports: its table.
extern "C" const quv::host::MqttSideEntry* quvdiag_host_mqtt_side() noexcept;
inline constexpr const char* kMqttSideSymbol = "quvdiag_host_mqtt_side";
