#pragma once
// First-out: the node or nodes that broke the circuit. When a safety circuit opens, the nodes
// down the line lose their signal one after another, and the operator must find the one that
// dropped first. The rule, over the state each tile shows (tilestate.h), read by read:
//
// - A start takes the tiles as they are as its baseline: a node not ready then is no first-out.
// - Armed (after a start, after an acknowledge, and whenever every tile shows ready), the first
//   changed read in which tiles turn from ready (0) to not ready or error (1, 2, 3) fixes the
//   set: every node that turned in that read is first-out. A tile that was not ready already,
//   or whose state could not be evaluated (-1), turns nothing.
// - Fixed, later reads add nothing, whatever drops, until an acknowledge arms it again (nodes
//   still not ready then stay as they are: only a new turn from ready counts) or a read shows
//   every tile ready, which clears the set.
// - A read with another node count than the one before is a new baseline, as a start is.
//
// Reads come every 200 ms: drops within one read cannot be ordered, so their nodes are
// first-out together. The rule only reads states; it changes nothing of the display.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quv::history {

class FirstOut {
public:
    using Time = std::chrono::system_clock::time_point;

    // A new baseline: states[i] is node i + 1's tile state. Clears the set and arms.
    // True when the set changed.
    bool start(std::vector<int16_t> states);
    // A changed read made at `at`. Without a baseline (no start yet) it becomes the baseline.
    // True when the set changed.
    bool read(std::vector<int16_t> states, Time at);
    // Clears the set and arms. True when the set changed.
    bool acknowledge();

    // The first-out nodes, ascending; empty while armed.
    const std::vector<int16_t>& nodes() const noexcept { return nodes_; }
    bool armed() const noexcept { return nodes_.empty(); }
    bool contains(int16_t node) const noexcept;
    // When the read that fixed the set was made; nullopt while armed.
    std::optional<Time> fixedAt() const noexcept { return fixedAt_; }
    // Whether the newest read fixed the set (not an earlier one): its events are the drops.
    bool fixedByLastRead() const noexcept { return fixedByLastRead_; }

private:
    bool clear();

    std::optional<std::vector<int16_t>> previous_;
    std::vector<int16_t> nodes_;
    std::optional<Time> fixedAt_;
    bool fixedByLastRead_ = false;
};

}  // namespace quv::history
