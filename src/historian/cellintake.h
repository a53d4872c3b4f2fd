#pragma once
// What the historian makes of the messages a plant's cells publish (quvdiag/CELL/state and
// quvdiag/CELL/status): for each cell the differences of a state from the one before, as the
// change history finds them (each input that changed, a display state that changed alone, the
// protocol's code), and the changes of its liveness, its first-out nodes and its presence.
// Plain bookkeeping without a thread or a clock of its own: the historian calls it on its
// connection's thread and passes the times.
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "historian/historystore.h"
#include "mqtt/statereader.h"

namespace quv::historian {

// At most this many cells are followed; messages of further cells are refused. A plant has far
// fewer; the bound keeps junk topics on a broker from filling the historian's memory.
inline constexpr std::size_t kIntakeCellLimit = 10000;

class CellIntake {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    explicit CellIntake(std::size_t cellLimit = kIntakeCellLimit);
    ~CellIntake();
    CellIntake(const CellIntake&) = delete;
    CellIntake& operator=(const CellIntake&) = delete;

    // What the last run remembered (the store's cell memories): the next state of such a cell is
    // compared with its remembered one, so a change made while the historian was away is kept.
    // steadyNow starts their silence.
    void remember(const std::vector<CellMemory>& cells, SteadyTime steadyNow);

    enum class Taken : int16_t { Accepted = 0, Rejected = 1, OverCellLimit = 2 };
    struct Result {
        Taken taken = Taken::Accepted;
        std::string why;  // why it was refused
    };
    // One message. Its events go to out (a state's at the cell's own time of the read; a status
    // carries no time, so presence changes are at now, the historian's clock) with the cell's
    // memory when it changed. The first state of a cell that nothing remembers, or one with
    // another node count, is its baseline: no events.
    Result take(std::string_view topic, std::string_view payload, Time now, SteadyTime steadyNow, Batch& out);
    // A cell online without a state for staleAfter becomes stale: one presence event at now.
    void judgeStale(Time now, SteadyTime steadyNow, std::chrono::milliseconds staleAfter, Batch& out);

    std::size_t cellCount() const noexcept { return cells_.size(); }

private:
    struct Track;
    void takeState(Track& t, const mqtt::ReceivedState& r, Time now, Batch& out);
    void presenceChanged(Track& t, mqtt::CellPresence to, Time now, Batch& out);

    std::size_t cellLimit_;
    std::map<std::string, std::unique_ptr<Track>, std::less<>> cells_;
};

}  // namespace quv::historian
