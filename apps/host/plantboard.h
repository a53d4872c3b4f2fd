#pragma once
// The plant view as plain values: one tile per watched cell, worst first, with the texts and the
// tone the view paints. Drawn by PlantView; built here so that what a tile says is tested
// without a screen.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mqtt/plantwatcher.h"

namespace quv::host {

// How a tile is painted. A cell whose picture cannot be trusted (offline, no recent state, not
// live) is never painted in a state colour: it would look like a state.
enum class TileTone {
    Ready = 0,
    NotReady = 1,
    Error = 2,
    Untrusted = 3,
};

struct PlantTile {
    std::string cell;
    TileTone tone = TileTone::Untrusted;
    std::string headline;   // what the cell is: its worst node state, or why it is not known
    std::string detail;     // how many nodes are not ready and which are first-out, or why the picture is not live
    std::string lastState;  // when its newest state was read
    bool chosen = false;    // the cell whose circuit is open

    bool operator==(const PlantTile&) const = default;
};

// Texts by language key ("Key|parameters" as the catalogues take them).
using TextOf = std::function<std::string(const std::string& key)>;

std::vector<PlantTile> plantBoard(const std::vector<mqtt::CellSummary>& cells, const std::string& chosenCell,
                                  const TextOf& text);

}  // namespace quv::host
