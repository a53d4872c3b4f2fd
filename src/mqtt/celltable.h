#pragma once
// The plant as heard from the broker: the newest state and the status of each cell, taken from
// the messages on quvdiag/CELL/state and quvdiag/CELL/status. Plain bookkeeping without a clock
// or a connection of its own (the watcher holds it under its lock and passes the times).
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mqtt/cellsummary.h"
#include "mqtt/statereader.h"

namespace quv::mqtt {

// At most this many cells are kept. A new cell beyond it takes the place of the cell heard
// longest ago among those that are offline or silent for staleAfter; while there is none, its
// messages are refused. So cells that went away, or retained messages of cells that never
// speak (junk on a broker), do not keep a live cell out for long.
inline constexpr std::size_t kCellLimit = 1000;
// A status is "online" or "offline"; anything much longer is refused unread.
inline constexpr std::size_t kStatusPayloadLimit = 64;

// The cell and kind of a topic: quvdiag/CELL/state or quvdiag/CELL/status; nullopt for any
// other, and why in why when given (a cell name too long, say).
struct CellTopic {
    std::string cell;
    bool isState = false;
};
std::optional<CellTopic> parseCellTopic(std::string_view topic, std::string* why = nullptr);

class CellTable {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    explicit CellTable(std::size_t cellLimit = kCellLimit) : cellLimit_(cellLimit) {}

    enum class Taken : int16_t { Accepted = 0, Rejected = 1, OverCellLimit = 2 };
    struct Result {
        Taken taken = Taken::Accepted;
        bool changed = false;  // what a summary or newest state shows changed
        std::string why;       // why it was refused
        // The cell forgotten to make room for this message's cell, and why it could go
        // ("offline", "silent for 200 s"); empty when none was.
        std::string evicted, evictedWhy;
    };
    // One message read, not yet taken: what it says, or why it is refused. Needs no table, so
    // that a watcher reads a payload before it takes the lock the table is under.
    struct Message {
        std::optional<CellTopic> topic;
        bool deletion = false;              // a retained empty payload
        std::optional<ReceivedState> state;
        std::optional<bool> online;
        std::string why;                    // refused when neither state, online nor deletion
    };
    static Message read(std::string_view topic, std::string_view payload);
    // A message read, as it arrived at now. A retained empty payload (a deleted retained
    // message) removes the cell's state or status; a cell with neither is forgotten. staleAfter
    // decides which cell may make room for a new one at the cap.
    Result take(Message message, SteadyTime now, std::chrono::milliseconds staleAfter = WatcherTiming{}.staleAfter);
    Result take(std::string_view topic, std::string_view payload, SteadyTime now,
                std::chrono::milliseconds staleAfter = WatcherTiming{}.staleAfter)
    {
        return take(read(topic, payload), now, staleAfter);
    }

    // Staleness is judged at now.
    std::vector<CellSummary> cells(SteadyTime now, std::chrono::milliseconds staleAfter) const;  // worst first
    std::optional<CellSummary> summaryOf(const std::string& cell, SteadyTime now, std::chrono::milliseconds staleAfter) const;
    std::optional<ReceivedState> newestState(const std::string& cell) const;

    // The cells whose presence became or stopped being stale since the last call, by name.
    std::vector<std::string> stalenessChanged(SteadyTime now, std::chrono::milliseconds staleAfter);

private:
    struct Cell {
        std::optional<ReceivedState> state;
        SteadyTime stateHeard{};
        std::optional<bool> online;  // the status heard: true "online", false "offline"
        SteadyTime statusHeard{};
        bool judgedStale = false;    // as stalenessChanged last saw it
    };
    CellSummary summary(const std::string& name, const Cell& c, SteadyTime now, std::chrono::milliseconds staleAfter) const;
    // Forgets the cell heard longest ago among those offline or silent for staleAfter, to make
    // room at the cap; false when every cell is live.
    bool makeRoom(SteadyTime now, std::chrono::milliseconds staleAfter, Result& r);

    std::size_t cellLimit_;
    std::map<std::string, Cell, std::less<>> cells_;
};


}  // namespace quv::mqtt
