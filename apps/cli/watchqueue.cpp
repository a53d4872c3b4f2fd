/*
 * Passes changes between threads under one mutex: add appends or counts, wait sleeps until
 * something is there, take empties both.
 */
#include "watchqueue.h"

namespace quv::cli {

void ChangeQueue::add(const mqtt::WatcherChange& change)
{
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= limit_) {
            ++missed_;
            return;
        }
        waiting_.push_back(change);
    }
    added_.notify_one();
}

bool ChangeQueue::wait(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(mutex_);
    return added_.wait_until(lock, until, [&] { return !waiting_.empty(); });
}

ChangeQueue::Taken ChangeQueue::take()
{
    Taken taken;
    std::lock_guard lock(mutex_);
    // Swapping copies no changes, so the lock is held only briefly.
    taken.changes.swap(waiting_);
    taken.missed = missed_;
    missed_ = 0;
    return taken;
}

}  // namespace quv::cli
