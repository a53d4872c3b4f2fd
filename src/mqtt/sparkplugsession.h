#pragma once
// The cell's messages as a Sparkplug B edge node, in the order the protocol needs them, apart
// from the network: the publisher hands each message to its connection as it comes.
//
// - Each MQTT connection has a birth-death sequence number (bdSeq): 0 for the first, one more
//   for each connection after it, 255 followed by 0. Its NDEATH, with that bdSeq, is the
//   connection's will; its NBIRTH carries the same bdSeq, also after a rebirth.
// - Every message of the edge node but the NDEATH has a seq: the NBIRTH 0, each message after it
//   one more, 255 followed by 0, across births and data.
// - An NBIRTH is always followed by the DBIRTH of the device circuit, with every metric of the
//   state. After that a read sends a DDATA with the metrics that changed, by alias, or nothing
//   when none did. A read whose metrics are other ones (a circuit of another node count) is born
//   again: NBIRTH and DBIRTH.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/circuitstate.h"
#include "mqtt/connection.h"
#include "mqtt/sparkplugmetrics.h"
#include "mqtt/sparkplugpayload.h"

namespace quv::mqtt {

struct SparkplugMessage {
    SparkplugKind kind = SparkplugKind::NBirth;
    std::string topic;
    std::string payload;
    int qos = 0;
};

class SparkplugSession {
public:
    // group and node: Sparkplug ids (whyNoSparkplugId).
    SparkplugSession(std::string group, std::string node);

    // A new connection is made: its bdSeq, and the NDEATH to register as its will (QoS 1, not
    // retained). Nothing is born on it yet.
    Will nextConnection(uint64_t now);
    // The bdSeq of the current connection; none before the first.
    std::optional<uint64_t> bdSeq() const noexcept { return bdSeq_; }
    // Whether the births of the current connection went out.
    bool born() const noexcept { return born_; }

    // The births of state: NBIRTH (seq 0) and DBIRTH.
    std::vector<SparkplugMessage> births(const CircuitState& state, uint64_t now);
    // What a read sends: the births while the connection has none or when the metrics are other
    // ones, else a DDATA of the changed metrics, else nothing.
    std::vector<SparkplugMessage> update(const CircuitState& state, uint64_t now);
    // The NDEATH of a goodbye: the will's, with the time of now.
    SparkplugMessage death(uint64_t now) const;

    // The topic of the commands to the edge node (NCMD).
    const std::string& commandTopic() const noexcept { return commandTopic_; }

private:
    SparkplugMessage message(SparkplugKind kind, const std::vector<SparkplugMetric>& metrics, MetricNaming naming,
                             uint64_t now);
    std::vector<SparkplugMetric> nodeMetrics(uint64_t now) const;

    std::string group_, node_, commandTopic_;
    std::optional<uint64_t> bdSeq_;
    uint64_t seq_ = 0;  // of the next message
    bool born_ = false;
    std::vector<SparkplugMetric> sent_;  // the device's metrics as the host knows them
};

}  // namespace quv::mqtt
