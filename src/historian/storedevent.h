#pragma once
// What the historian keeps: the change history's events of every cell of a plant, and what it
// remembers of each cell between two runs.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/circuitimage.h"
#include "history/historyevent.h"
#include "mqtt/cellsummary.h"

namespace quv::historian {

// Input numbers of the events the historian adds to the history's (historyevent.h): both are
// events of a node number (presence: of the circuit, node 0).
inline constexpr int16_t kInputPresence = -3;  // old and new: mqtt::CellPresence (0 online, 1 offline, 2 stale, 3 unknown)
inline constexpr int16_t kInputFirstOut = -4;  // old and new: 1 the node is first-out, 0 not

struct StoredEvent {
    std::string cell;
    // The change as the history keeps it; its time is the cell's own (the time of the read) and
    // inputText is empty while stored: names are given when the events are shown (eventnames.h).
    // Its first-out flag: the read made the node first-out (it joined the cell's first-out
    // nodes with it); the node's later changes, and those of nodes that dropped after it, are
    // not.
    history::HistoryEvent event;

    bool operator==(const StoredEvent&) const = default;
};

// What the historian remembers of a cell, so that its next run compares the cell's next state
// with the last one stored instead of starting a new baseline.
struct CellMemory {
    std::string cell;
    std::optional<mqtt::CellPresence> presence;  // none until a status was heard
    std::optional<history::CircuitImage> image;  // the last state's inputs and display states
    bool live = false;                           // with image: the last state's
    std::vector<int16_t> firstOut;               // with image: the last state's first-out nodes

    bool operator==(const CellMemory&) const;
};

// The image, liveness and first-out of a memory as one text column ("1 1 5 2,4 0ff:1 000:0 ...";
// empty without an image), and back: decodeImage fills them in (the image's time aside, which
// is a column of its own) and is false, changing nothing, for a text it cannot read (the cell
// then starts a new baseline).
std::string encodeImage(const CellMemory& memory);
bool decodeImage(std::string_view text, CellMemory& memory);

// What one write holds: new events (oldest first) and the newest memory of every cell they
// concern.
struct Batch {
    std::vector<StoredEvent> events;
    std::vector<CellMemory> cells;

    bool empty() const noexcept { return events.empty() && cells.empty(); }
};

}  // namespace quv::historian
