// The entry of the MQTT side's module (quvdiag-host-mqtt.so): its table, the one symbol it
// exports (mqttmodule.map).
#include "mqttside.h"

extern "C" const quv::host::MqttSideEntry* quvdiag_host_mqtt_side() noexcept { return &quv::host::kMqttSideEntry; }
