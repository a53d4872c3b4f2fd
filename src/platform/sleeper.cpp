/*
 * Blocks the calling thread through one stateless object that realSleeper hands out.
 */
#include "platform/sleeper.h"

#include <thread>

namespace quv::platform {

namespace {
class ThreadSleeper final : public Sleeper {
public:
    void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};
}  // namespace

Sleeper& realSleeper()
{
    // Built once, on the first call, even when threads race.
    static ThreadSleeper sleeper;
    return sleeper;
}

}  // namespace quv::platform
