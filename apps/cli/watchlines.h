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

// What a look at the plant shows that the looks before did not: the connection when it changed
// (and at the first look), a line for each cell whose summary shows something new, and one for
// each cell no longer among them. Times of arrival are no news: a cell that resent the same
// state gives no line.
class PlantChanges {
public:
    std::vector<std::string> look(bool connected, const std::vector<mqtt::CellSummary>& cells);

private:
    struct Shown {
        mqtt::CellSummary summary;
        uint64_t look = 0;  // the last look that found the cell
    };
    std::optional<bool> connected_;
    std::unordered_map<std::string, Shown> shown_;
    uint64_t looks_ = 0;
};

}  // namespace quv::cli
