// The operator program without the MQTT library: the command line refuses --publish and
// --watch before any of this could be reached.
#include "mqttside.h"
#include "support/failure.h"

namespace quv::host {

const MqttSideEntry& mqttSide() { throw Failure(errInvalidCall, "built without MQTT (libmosquitto)"); }

}  // namespace quv::host
