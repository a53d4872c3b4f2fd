#pragma once
// Sparkplug B payloads (protobuf, sparkplug.proto) and topics of the cell as an edge node.
//
//   spBv1.0/GROUP/NBIRTH/CELL           bdSeq, Node Control/Rebirth        QoS 0
//   spBv1.0/GROUP/NDEATH/CELL           bdSeq, no seq: the MQTT will       QoS 1
//   spBv1.0/GROUP/DBIRTH/CELL/circuit   every metric with name and alias   QoS 0
//   spBv1.0/GROUP/DDATA/CELL/circuit    the changed metrics, by alias      QoS 0
//   spBv1.0/GROUP/NCMD/CELL             read: Node Control/Rebirth = true  (subscribed, QoS 1)
// Nothing is retained.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mqtt/sparkplugmetrics.h"

namespace quv::mqtt {

enum class SparkplugKind : int16_t { NBirth = 0, NDeath = 1, DBirth = 2, DData = 3, NCmd = 4 };

// spBv1.0/GROUP/KIND/NODE, and /circuit for the device's kinds.
std::string sparkplugTopic(SparkplugKind kind, const std::string& group, const std::string& node);

// What a payload names a metric by.
enum class MetricNaming : int16_t {
    NameAndAlias = 0,  // births: the name, and the alias a metric has
    AliasOnly = 1,     // data: the alias alone (a metric without one goes by its name)
};

// One payload: its timestamp (ms since the epoch), seq (none in an NDEATH) and metrics, each with
// its timestamp, datatype and value. Data messages carry the datatype too, although a host knows
// it from the birth: decoders that read a value by the datatype of its own message (Eclipse
// Tahu's JavaScript payload library) would read none otherwise.
std::string sparkplugPayload(uint64_t timestamp, std::optional<uint64_t> seq, const std::vector<SparkplugMetric>& metrics,
                             MetricNaming naming);

// Largest NCMD payload read: a command is a few metrics.
inline constexpr std::size_t kSparkplugCommandLimit = 64 * 1024;

// Whether an NCMD payload asks for a rebirth: a metric Node Control/Rebirth (by name, or by its
// alias) with the Boolean value true. Total: never throws; why tells a refusal in English
// ("not a Sparkplug B payload", "it asks for nothing the cell does").
bool asksForRebirth(std::string_view payload, std::string& why) noexcept;

}  // namespace quv::mqtt
