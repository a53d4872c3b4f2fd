/*
 * Holds the latest changes of one circuit in a bounded queue, oldest first. Each read is compared
 * with the previous one and the differences become events; liveness changes and events from
 * outside join the same queue. What happens to the queue is counted in pending_, and tell passes
 * the sum to the listeners once per call from outside, while onEvent hears of each new event at
 * once.
 */
#include "history/changehistory.h"

#include <algorithm>

namespace quv::history {

// A capacity of 0 is raised to 1, because add would otherwise pop from an empty queue.
ChangeHistory::ChangeHistory(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1))
{
    inputNames_.resize(kInputStateCount);
    for (int i = 0; i < kInputStateCount; ++i) inputNames_[static_cast<std::size_t>(i)] = "input " + std::to_string(i + 1);
}

void ChangeHistory::setInputNames(std::vector<std::string> names, std::string protocolText, std::string liveText)
{
    // The list is cut or padded to the full count, since addRead indexes it without a check.
    // Events already kept hold their own copy of the old name.
    names.resize(kInputStateCount);
    for (int i = 0; i < kInputStateCount; ++i)
        if (names[static_cast<std::size_t>(i)].empty()) names[static_cast<std::size_t>(i)] = "input " + std::to_string(i + 1);
    inputNames_ = std::move(names);
    protocolText_ = std::move(protocolText);
    liveText_ = std::move(liveText);
}

void ChangeHistory::add(HistoryEvent e)
{
    // Kept to the millisecond, as the file writes it, so that what is read back equals what was kept.
    e.at = std::chrono::floor<std::chrono::milliseconds>(e.at);
    // A full queue loses its oldest event: with a capacity of 3, the fourth add counts one dropped
    // and one appended.
    if (events_.size() == capacity_) {
        events_.pop_front();
        ++pending_.dropped;
    }
    events_.push_back(std::move(e));
    ++added_;
    ++pending_.appended;
    if (onEvent) onEvent(events_.back());
}

void ChangeHistory::tell()
{
    // The counts are taken and cleared before the emit, so changes that a listener itself causes
    // are counted afresh and not told twice.
    const HistoryChange c = pending_;
    pending_ = {};
    if (c.appended > 0 || c.dropped > 0 || c.replaced) changed_->emit(c);
}

HistoryListening ChangeHistory::listen(std::function<void(const HistoryChange&)> listener) const
{
    return HistoryListening(changed_, changed_->connect(std::move(listener)));
}

std::size_t ChangeHistory::addRead(const CircuitImage& image) { return addRead(image, {}); }

std::size_t ChangeHistory::addRead(const CircuitImage& image, const std::vector<int16_t>& firstOut)
{
    std::size_t added = 0;
    // The first read, or one with a different number of nodes, has nothing to be compared with and
    // only becomes the new baseline.
    if (previous_ && previous_->nodes.size() == image.nodes.size()) {
        for (std::size_t n = 0; n < image.nodes.size(); ++n) {
            const NodeInputs& was = previous_->nodes[n];
            const NodeInputs& is = image.nodes[n];
            if (was == is) continue;
            // Nodes and inputs are numbered from 1: a change at index 4, state 2 is stored as node
            // 5, input 3. Input 0 is left for a change of the node as a whole.
            const auto node = static_cast<int16_t>(n + 1);
            const bool first = std::find(firstOut.begin(), firstOut.end(), node) != firstOut.end();
            bool anyInput = false;
            for (std::size_t s = 0; s < is.states.size(); ++s) {
                if (was.states[s] == is.states[s]) continue;
                anyInput = true;
                add({image.at, node, static_cast<int16_t>(s + 1), inputNames_[s], was.states[s], is.states[s], is.displayState, first});
                ++added;
            }
            // An error protocol or a hidden input can change what the tile shows on its own.
            if (!anyInput) {
                add({image.at, node, 0, {}, was.displayState, is.displayState, is.displayState, first});
                ++added;
            }
        }
        if (previous_->protocolCode != image.protocolCode) {
            add({image.at, kCircuit, kInputProtocol, protocolText_, previous_->protocolCode, image.protocolCode, 0});
            ++added;
        }
    }
    previous_ = image;
    tell();
    return added;
}

void ChangeHistory::addLive(bool live, std::chrono::system_clock::time_point at)
{
    // The old value is assumed to be the opposite and nothing is compared, so a call without a
    // real change would still add an event.
    add({at, kCircuit, kInputLive, liveText_, static_cast<int16_t>(!live), static_cast<int16_t>(live), 0});
    tell();
}

void ChangeHistory::adopt(std::vector<HistoryEvent> events)
{
    // The adopted events must be oldest first and older than those held. With a capacity of 5, 7
    // adopted and 2 held, the first 2 are skipped and 2 more make room, leaving 3 adopted and the
    // 2 held.
    const std::size_t skip = events.size() > capacity_ ? events.size() - capacity_ : 0;
    std::deque<HistoryEvent> kept(std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(skip)),
                                  std::make_move_iterator(events.end()));
    for (auto& e : events_) {
        if (kept.size() == capacity_) kept.pop_front();
        kept.push_back(std::move(e));
    }
    // Counts only the adopted events that stayed, 5 - 2 = 3 in that case. The held ones are all
    // kept, so the difference cannot go below zero.
    added_ += kept.size() - events_.size();
    events_ = std::move(kept);
    pending_.replaced = true;
    tell();
}

DropStats ChangeHistory::dropStats(int16_t node, int16_t input) const
{
    DropStats s;
    bool down = false;
    std::chrono::system_clock::time_point droppedAt{};
    for (const HistoryEvent& e : events_) {
        if (e.node != node || e.input != input) continue;
        // A drop is a change from zero to nonzero. Drops at 10.000 s and 12.000 s that end at
        // 10.250 s and 13.000 s give 2 drops, shortest 250 ms, longest 1000 ms. A drop still open
        // is counted but not timed, and an end whose start has left the queue is ignored.
        if (e.newValue && !e.oldValue) {
            ++s.drops;
            down = true;
            droppedAt = e.at;
        } else if (!e.newValue && e.oldValue && down) {
            const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(e.at - droppedAt);
            if (!s.shortest || d < *s.shortest) s.shortest = d;
            if (!s.longest || d > *s.longest) s.longest = d;
            down = false;
        }
    }
    return s;
}

}  // namespace quv::history
