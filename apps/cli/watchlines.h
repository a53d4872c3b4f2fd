#pragma once
// The lines of quvdiag-cli watch (docs/cli.md), one JSON object a line: a cell's summary when
// what it shows changed, a cell no longer known, the connection to the broker, and the whole
// plant on request.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mqtt/cellsummary.h"
#include "mqtt/plantwatcher.h"

namespace quv::cli {

// {"cell":"hall2-5","presence":"online","live":true,"notLiveReason":"","worstState":1,
//  "notReady":2,"nodeCount":10,"lastStateAt":"2026-12-26T09:12:03.250Z"}
std::string cellLine(const mqtt::CellSummary& cell);
// {"cell":"hall2-5","removed":true}
std::string removedLine(const std::string& cell);
// {"connected":true}
std::string connectionLine(bool connected);
// {"connected":true,"cells":[...each as in cellLine, worst first...]}
std::string plantLine(bool connected, const std::vector<mqtt::CellSummary>& cells);

// What watch prints of the plant: the connection when it changed (and at the first look), a line
// for each change of a cell's summary, and one for each cell no longer known. Times of arrival
// are no news: a cell that resent the same state gives no line.
class PlantChanges {
public:
    // The plant as a snapshot shows it, against what was printed: every cell whose summary
    // differs, the cells gone (by name), the connection when it differs. The first call tells
    // the whole plant; later ones catch up after changes were missed.
    std::vector<std::string> look(const mqtt::PlantSnapshot& plant);
    // One change the watcher told, in the order it told them; nothing for a change that the
    // last look already held (its generation is not above the look's).
    std::vector<std::string> take(const mqtt::WatcherChange& change);

private:
    struct Shown {
        mqtt::CellSummary summary;
        uint64_t look = 0;  // the last look that found the cell
    };
    void connection(bool connected, std::vector<std::string>& lines);
    Shown& show(const mqtt::CellSummary& cell, std::vector<std::string>& lines);
    std::optional<bool> connected_;
    std::unordered_map<std::string, Shown> shown_;
    uint64_t looks_ = 0;
    uint64_t generation_ = 0;  // of the newest change printed
};

}  // namespace quv::cli
