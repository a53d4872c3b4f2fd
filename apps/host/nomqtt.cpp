// The operator program without the MQTT library: the command line refuses --publish and
// --watch before any of this could be reached.
#include "hostmqtt.h"
#include "support/failure.h"

namespace quv::host {

namespace {

[[noreturn]] void notBuiltIn() { throw Failure(errInvalidCall, "built without MQTT (libmosquitto)"); }

}  // namespace

struct MqttSide {};

bool mqttBuiltIn() noexcept { return false; }
bool sparkplugBuiltIn() noexcept { return false; }
std::shared_ptr<const MqttSide> loadMqttSide(const std::filesystem::path&, bool) { notBuiltIn(); }
void publishCell(HostWindow&, const MqttSide&) { notBuiltIn(); }
int runPlant(const HostCommandLine&, const MqttSide&) { notBuiltIn(); }

}  // namespace quv::host
