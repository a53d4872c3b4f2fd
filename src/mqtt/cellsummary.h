#pragma once
// What a watcher of the plant knows about one cell, and the order in which a plant view lists
// the cells: the worst first.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quv::mqtt {

enum class CellPresence : int16_t {
    Online = 0,   // status "online" and a state within WatcherTiming::staleAfter
    Offline = 1,  // status "offline" heard (the last will or the publisher's goodbye)
    Stale = 2,    // online, but no state for WatcherTiming::staleAfter
    Unknown = 3,  // a state but no status yet
};

struct CellSummary {
    std::string cell;
    CellPresence presence = CellPresence::Unknown;
    bool live = false;          // the newest state's live flag (false when none)
    std::string notLiveReason;  // the newest state's
    int16_t worstState = -1;    // the worst node display state of the newest state; -1 without nodes
    int notReady = 0;           // nodes whose display state is not 0 (ready)
    int nodeCount = 0;
    std::vector<int16_t> firstOut;  // the newest state's first-out nodes, ascending
    std::optional<std::chrono::system_clock::time_point> lastStateAt;  // the newest state's read time
    std::chrono::steady_clock::time_point lastHeard{};                // when it (or else the status) arrived here

    bool operator==(const CellSummary&) const = default;
};

struct WatcherTiming {
    std::chrono::milliseconds firstRetry{500};       // the wait after the first failed connection
    std::chrono::milliseconds longestRetry{30'000};  // the wait doubles up to this
    // Publishers send an unchanged state again each minute: two and a half missed is stale.
    std::chrono::milliseconds staleAfter{150'000};
    std::chrono::milliseconds answerWithin{10'000};  // a connection attempt not answered by then has failed
};

// How bad a node display state is: 2 error, 3 not ready with protocol, 1 not ready, 0 ready,
// -1 none or not evaluated; higher is worse.
int stateRank(int16_t displayState) noexcept;

// Worst first: offline, stale, not live, then by the worst node state, then more nodes not
// ready, then by cell name.
bool worseThan(const CellSummary& a, const CellSummary& b);

}  // namespace quv::mqtt
