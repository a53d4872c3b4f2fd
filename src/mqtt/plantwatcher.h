#pragma once
// Watches every cell of a plant on one broker: subscribes to quvdiag/+/state and
// quvdiag/+/status (QoS 1) and keeps each cell's newest state and status (celltable.h). A thread
// of the watcher's own connects, reconnects with back-off and receives; the calls below never
// wait for the network.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/cellsummary.h"
#include "mqtt/connection.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/statereader.h"

namespace quv::platform {
class Clock;
}  // namespace quv::platform

namespace quv::mqtt {

struct WatcherStatus {
    bool connected = false;
    uint64_t accepted = 0;         // messages taken
    uint64_t rejected = 0;         // messages refused (each logged), those of cells beyond the cap included
    uint64_t connectFailures = 0;  // attempts that failed and connections that ended
    std::string problem;           // why it cannot connect, as StatePublisher's status tells it
    ProblemKind problemKind = ProblemKind::None;
};

// One cell as a change left it.
struct CellChange {
    std::string cell;
    std::optional<CellSummary> summary;  // right after the change; nullopt: the cell is forgotten
};

// What one change the watcher took touched, as its changed handler is told it.
struct WatcherChange {
    uint64_t generation = 0;        // generation() right after this change
    std::optional<bool> connected;  // a change of the connection: whether it is up now
    // The cells it changed, in the order they changed: a message's cell, after the cell forgotten
    // to make room for it; the cells that went or stopped being stale at one look, by name.
    std::vector<CellChange> cells;
};

// The plant as of one generation: a change with a higher one is newer than everything here.
struct PlantSnapshot {
    uint64_t generation = 0;
    bool connected = false;          // as the last connection change told it
    std::vector<CellSummary> cells;  // worst first (worseThan)
};

class PlantWatcher {
public:
    // Connects to the broker of settings with their TLS and login, as a publisher does, under
    // the client id ClientId-watch-PID (a publisher of the same settings keeps its own). Fails
    // with 380 when the login or TLS cannot be set up. log gets one English line per refused
    // message ("ignored message on TOPIC: why"), per cell forgotten to make room at the cap, per
    // connection change and, once per cause, why it cannot connect (connection.h); by default
    // standardLog(). clock (tests) decides when a cell is stale; by default the system's.
    explicit PlantWatcher(MqttSettings settings, WatcherTiming timing = {}, LogLine log = {},
                          const platform::Clock* clock = nullptr);
    ~PlantWatcher();
    PlantWatcher(const PlantWatcher&) = delete;
    PlantWatcher& operator=(const PlantWatcher&) = delete;

    // Called on the watcher's thread after every accepted message that changed something, every
    // look that found cells going or ceasing to be stale (twice a second) and every change of
    // the connection, one call per change in the order they were taken, generations rising by
    // one; must not block. A handler set while the watcher runs hears every change after it:
    // snapshot() then tells which ones it already holds.
    void setChangedHandler(std::function<void(const WatcherChange&)> handler);

    std::vector<CellSummary> cells() const;  // worst first (worseThan)
    PlantSnapshot snapshot() const;
    std::optional<ReceivedState> newestState(const std::string& cell) const;
    std::optional<CellSummary> summaryOf(const std::string& cell) const;
    uint64_t generation() const;  // rises with every change
    WatcherStatus status() const;
    const WatcherTiming& timing() const noexcept;
    // The clock staleness is judged on.
    const platform::Clock& clock() const noexcept;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::mqtt
