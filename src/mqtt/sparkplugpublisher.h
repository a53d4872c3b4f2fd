#pragma once
// Publishes the cell as a Sparkplug B edge node (sparkplugsession.h) without ever holding up the
// caller: publish() only hands the read over; a thread of the publisher's own connects,
// reconnects with back-off and sends (connection.h), on a connection of its own beside the JSON
// publisher's, whose last will is another.
//
// On every connection it subscribes to its NCMD topic, then sends NBIRTH and DBIRTH as soon as
// it has a read, and after that a DDATA of the changed metrics after each read that changed any.
// An NCMD Node Control/Rebirth = true, or a message the connection could not take, makes it send
// the births again from the newest read. Going, it sends its NDEATH and disconnects.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "mqtt/circuitstate.h"
#include "mqtt/connection.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/sparkplugsettings.h"

namespace quv::mqtt {

struct SparkplugTiming {
    std::chrono::milliseconds firstRetry{500};       // the wait after the first failed connection
    std::chrono::milliseconds longestRetry{30'000};  // the wait doubles up to this
    std::chrono::milliseconds answerWithin{10'000};  // an attempt not answered by then has failed
};

struct SparkplugStatus {
    bool connected = false;
    uint64_t messagesSent = 0;   // births and data handed to the connection
    uint64_t births = 0;         // NBIRTH and DBIRTH pairs among them
    uint64_t rebirthsAsked = 0;  // NCMD messages that asked for a rebirth
    std::optional<uint64_t> bdSeq;  // of the newest connection attempt; none before the first
    uint64_t connectFailures = 0;
    bool settled = true;  // the newest read went out (no read waits for a connection or a birth)
    std::string problem;  // why it cannot connect, as PublisherStatus::problem
    ProblemKind problemKind = ProblemKind::None;
};

class SparkplugPublisher {
public:
    // The edge node is settings.cell in sparkplug.groupId. Fails with 380 when either is no
    // Sparkplug id (whyNoSparkplugId), the cell no topic level (validCell), or the login or TLS
    // cannot be set up. log gets the connection's lines with the prefix "Sparkplug B: ", a line
    // per rebirth asked for and per NCMD ignored; by default standardLog().
    SparkplugPublisher(MqttSettings settings, SparkplugSettings sparkplug, SparkplugTiming timing = {}, LogLine log = {});
    // Sends the NDEATH if connected, disconnects and ends the thread.
    ~SparkplugPublisher();
    SparkplugPublisher(const SparkplugPublisher&) = delete;
    SparkplugPublisher& operator=(const SparkplugPublisher&) = delete;

    // Hands a read over; only the newest waits. Returns at once; never throws.
    void publish(const CircuitState& state) noexcept;

    SparkplugStatus status() const;

    // Waits up to limit until the newest read went out (for a tool that ends); true when it did.
    // Not for the poll path.
    bool settle(std::chrono::milliseconds limit);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::mqtt
