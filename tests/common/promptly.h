#pragma once
// A guard against readers that hang: the call runs on a thread of its own, and when it has not
// returned after a deadline far beyond any honest read (a hang guard, not a measure of speed),
// the test fails instead of hanging the suite. A reader held in open() of a FIFO is released by
// opening the FIFO's other end, so that it can be joined.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace quv::test {

inline ::testing::AssertionResult returnsPromptly(const std::function<void()>& call,
                                                  const std::filesystem::path& fifo = {})
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        runner.join();
        done.get();  // an exception of the call reaches the test
        return ::testing::AssertionSuccess();
    }
    if (!fifo.empty()) {
        if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
    }
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) runner.join();
    else runner.detach();  // held by something else than a FIFO; the process ends with it
    return ::testing::AssertionFailure() << "the call had not returned after 5 s";
}

// The same guard for calls that must stay on the test's thread (Qt painting): while it lives, a
// watchdog opens the FIFO's other end once the deadline has passed, which releases a reader
// held in open(); fired() tells whether it had to.
class FifoRelease {
public:
    explicit FifoRelease(std::filesystem::path fifo)
        : watchdog_([this, fifo = std::move(fifo)] {
              std::unique_lock lock(mutex_);
              if (done_.wait_for(lock, std::chrono::seconds(5), [this] { return finished_; })) return;
              fired_ = true;
              lock.unlock();
              if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
          })
    {
    }
    ~FifoRelease() { stop(); }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

    // Ends the watch; true when the deadline had passed before.
    bool fired()
    {
        stop();
        return fired_;
    }

private:
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (watchdog_.joinable()) watchdog_.join();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread watchdog_;
};

}  // namespace quv::test
