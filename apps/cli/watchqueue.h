#pragma once
// The changes the plant watcher told and watch has not printed yet, handed from the watcher's
// thread to watch's. The watcher never waits for watch: at most a limit of changes wait, and
// those told beyond it (standard output not read, say) are only counted, until watch takes what
// waits and catches up from a snapshot of the plant. So memory stays bounded however long the
// output stalls.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "mqtt/plantwatcher.h"

namespace quv::cli {

// About a minute of a plant of 1,000 cells each sending a state a second.
inline constexpr std::size_t kWaitingChangesLimit = 65'536;

class ChangeQueue {
public:
    explicit ChangeQueue(std::size_t limit = kWaitingChangesLimit) : limit_(limit) {}

    // The watcher's thread: never waits but for the lock.
    void add(const mqtt::WatcherChange& change);

    struct Taken {
        std::vector<mqtt::WatcherChange> changes;  // in the order told
        uint64_t missed = 0;                       // told while the limit was reached, not kept
    };
    // Until something waits (true) or until (false).
    bool wait(std::chrono::steady_clock::time_point until);
    // Everything that waits, at once.
    Taken take();

private:
    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<mqtt::WatcherChange> waiting_;
    uint64_t missed_ = 0;
};

}  // namespace quv::cli
