// The MQTT side linked into the program itself (the tests, a build on the core's archives).
#include "mqttside.h"

namespace quv::host {

const MqttSideEntry& mqttSide() { return kMqttSideEntry; }

}  // namespace quv::host
