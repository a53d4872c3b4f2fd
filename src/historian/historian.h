#pragma once
// The historian: hears every cell of a plant on one broker and keeps every change in a database
// (docs/historian.md). It subscribes to quvdiag/+/state and quvdiag/+/status at QoS 1 in a
// persistent session under the client id ClientId-historian, so that while it is away the
// broker keeps what the cells send for it, and hands it over when it is back. What it hears is
// compared per cell on the connection's thread (cellintake.h) and written by a thread of its
// own (historywriter.h): neither waits for the other.
//
// The connection is made only once the database was opened and the cells remembered: a change
// is always compared with the last one stored, never with nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "historian/cellintake.h"
#include "historian/historywriter.h"
#include "mqtt/cellsummary.h"
#include "mqtt/connection.h"
#include "mqtt/mqttsettings.h"

namespace quv::historian {

struct HistorianSetup {
    DatabaseUrl database;
    int keepDays = 90;
    // The connection's back-off and answer time, and when an online cell without a state is
    // stale (the plant watcher's 150 s).
    mqtt::WatcherTiming timing;
    std::chrono::milliseconds batchEvery{200};
    std::size_t pendingLimit = 1'000'000;
    std::size_t cellLimit = kIntakeCellLimit;
};

struct HistorianStatus {
    bool connected = false;
    uint64_t heard = 0;     // messages taken
    uint64_t refused = 0;   // messages refused (each logged, the cells beyond the limit once)
    uint64_t events = 0;    // events made of them
    uint64_t connectFailures = 0;
    std::string problem;    // why it cannot reach the broker, as the publisher's status tells it
    mqtt::ProblemKind problemKind = mqtt::ProblemKind::None;
    WriterStatus database;
};

class Historian {
public:
    // Fails with 380 when the login or TLS of settings cannot be set up. log gets the lines of
    // the connection (connection.h), of the database (historywriter.h) and one per refused
    // message ("ignored message on TOPIC: why"); by default mqtt::standardLog().
    Historian(mqtt::MqttSettings settings, HistorianSetup setup, mqtt::LogLine log = {});
    ~Historian();  // stop()
    Historian(const Historian&) = delete;
    Historian& operator=(const Historian&) = delete;

    // Ends the connection (the broker keeps the session), then writes what waits. Idempotent.
    void stop() noexcept;
    // Waits up to limit until everything heard is written; true when so.
    bool settle(std::chrono::milliseconds limit);
    HistorianStatus status() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::historian
