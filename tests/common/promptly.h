#pragma once
// A guard against readers that hang: the call runs on a thread of its own, and when it has not
// returned after a deadline far beyond any honest read (a hang guard, not a measure of speed),
// the test fails instead of hanging the suite. A reader held in open() of a FIFO is released by
// opening the FIFO's other end, so that it can be joined.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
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

}  // namespace quv::test
