#pragma once
// The inside of the driver channels: one call as data, and the lane that carries calls to a
// driver and back within a deadline.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/driver.h"
#include "platform/driverprotocol.h"

// The inside of the platform layer: not part of the shared libraries' interface.
#pragma GCC visibility push(hidden)
namespace quv::platform::detail {

using platform::DriverCall;

// Carries calls to one driver, one at a time. run waits for the answer up to deadline; it
// throws the driver's own failure, errDriverNotAnswering when the deadline passes or a call is
// still out, errDriverHelperLost when the helper process is gone. Safe to call from any thread.
class CallLane {
public:
    virtual ~CallLane() = default;
    virtual void run(DriverCall& call, std::chrono::milliseconds deadline) = 0;
};

// The failure of a call that missed its deadline, or of one made while another is out.
[[noreturn]] void throwNotAnswering(DriverOp op, std::chrono::milliseconds deadline);
[[noreturn]] void throwStillOut(DriverOp op);

// The lanes.
std::shared_ptr<CallLane> makeWorkerLane(std::unique_ptr<Driver> inner);
std::shared_ptr<CallLane> makeIsolatedLane(const std::filesystem::path& library, const std::filesystem::path& helper,
                                           std::chrono::milliseconds restartDelay);

// The key under which the loader shares a library's load (its path with links resolved).
std::string driverLibraryKey(const std::filesystem::path& path);

}  // namespace quv::platform::detail
#pragma GCC visibility pop
