/*
 * Finds the nodes that dropped first by comparing each read's states with those of the read
 * before. The set is itself the armed flag, so clearing it is what arms. start, read and
 * acknowledge all clear through one helper, which reports whether there was anything to clear.
 */
#include "history/firstout.h"

#include <algorithm>

#include "diagnosis/nodestates.h"

namespace quv::history {

namespace {

bool notReadyOrError(int16_t state)
{
    return state == kNodeNotReady || state == kNodeError || state == kNodeNotReadyWithProtocol;
}

}  // namespace

bool FirstOut::clear()
{
    fixedByLastRead_ = false;
    if (nodes_.empty()) return false;
    nodes_.clear();
    fixedAt_.reset();
    return true;
}

bool FirstOut::start(std::vector<int16_t> states)
{
    previous_ = std::move(states);
    return clear();
}

bool FirstOut::read(std::vector<int16_t> states, Time at)
{
    if (!previous_ || previous_->size() != states.size()) return start(std::move(states));
    bool changed = false;
    fixedByLastRead_ = false;
    if (armed()) {
        // From {0, 0, 1} to {1, 0, 1} only node 1 is added, as node 3 was not ready before.
        // Walking upwards keeps the set sorted, which the binary search in contains needs.
        for (std::size_t i = 0; i < states.size(); ++i)
            if ((*previous_)[i] == kNodeReady && notReadyOrError(states[i])) nodes_.push_back(static_cast<int16_t>(i + 1));
        if (!nodes_.empty()) {
            fixedAt_ = at;
            fixedByLastRead_ = true;
            changed = true;
        }
    }
    // clear() stands first so that || cannot skip it.
    if (std::all_of(states.begin(), states.end(), [](int16_t s) { return s == kNodeReady; })) changed = clear() || changed;
    previous_ = std::move(states);
    return changed;
}

bool FirstOut::acknowledge() { return clear(); }

bool FirstOut::contains(int16_t node) const noexcept { return std::binary_search(nodes_.begin(), nodes_.end(), node); }

}  // namespace quv::history
