// The channel kinds behind one Driver face, and the process-wide lanes per library.
#include "platform/driverchannel.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "platform/driverchannel_p.h"
#include "platform/installation.h"
#include "support/failure.h"

namespace quv::platform {

void runDriverCall(Driver& driver, DriverCall& call)
{
    switch (call.op) {
    case DriverOp::Init: driver.QuvInit(call.value); return;
    case DriverOp::DeInit: driver.QuvDeInit(); return;
    case DriverOp::GetNodes: driver.QuvGetNodes(call.value); return;
    case DriverOp::Read: driver.QuvRead(call.image.data(), call.value); return;
    }
    throw Failure(errInvalidCall);
}

namespace detail {

void throwNotAnswering(DriverOp op, std::chrono::milliseconds deadline)
{
    throw Failure(errDriverNotAnswering, standardDescription(errDriverNotAnswering) + ": " + driverOpName(op) +
                                             " gave no answer within " + std::to_string(deadline.count()) + " ms");
}

void throwStillOut(DriverOp op)
{
    throw Failure(errDriverNotAnswering, standardDescription(errDriverNotAnswering) + ": " + driverOpName(op) +
                                             " not made, an earlier call has not returned yet");
}

}  // namespace detail

namespace {

// The Driver face of a lane: each entry point becomes one call with its deadline.
class ChannelDriver final : public Driver {
public:
    ChannelDriver(std::shared_ptr<detail::CallLane> lane, DriverDeadlines deadlines)
        : lane_(std::move(lane)), deadlines_(deadlines)
    {
    }

    void QuvInit(int32_t& status) override { status = run(DriverOp::Init, status, deadlines_.start).value; }
    void QuvDeInit() override { run(DriverOp::DeInit, 0, deadlines_.start); }
    void QuvGetNodes(int32_t& count) override { count = run(DriverOp::GetNodes, count, deadlines_.call).value; }

    void QuvRead(int32_t* buffer, int32_t& count) override
    {
        if (buffer == nullptr) throw Failure(errInvalidCall, standardDescription(errInvalidCall) + ": no read buffer");
        // The driver sees the caller's buffer as it was (a driver may leave positions alone).
        call_.op = DriverOp::Read;
        call_.value = count;
        std::copy_n(buffer, kDriverImageSize, call_.image.begin());
        lane_->run(call_, deadlines_.call);
        std::copy_n(call_.image.begin(), kDriverImageSize, buffer);
        count = call_.value;
    }

private:
    const DriverCall& run(DriverOp op, int32_t value, std::chrono::milliseconds deadline)
    {
        call_.op = op;
        call_.value = value;
        lane_->run(call_, deadline);
        return call_;
    }

    std::shared_ptr<detail::CallLane> lane_;
    DriverDeadlines deadlines_;
    DriverCall call_;  // kept, so that a poll does not allocate its image
};

// The lanes shared per kind and library. Never destroyed: a lane may have a call out in a
// library that stays loaded until the process ends.
std::shared_ptr<detail::CallLane> sharedLane(const std::filesystem::path& library, const DriverChannelSettings& s)
{
    static auto* const lanes = new std::map<std::pair<DriverChannelKind, std::string>, std::shared_ptr<detail::CallLane>>();
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    auto& lane = (*lanes)[{s.kind, detail::driverLibraryKey(library)}];
    if (!lane) {
        lane = s.kind == DriverChannelKind::Isolated
                   ? detail::makeIsolatedLane(library, s.helper.empty() ? defaultDriverHelper() : s.helper, s.restartDelay)
                   : detail::makeWorkerLane(openDriverLibrary(library));
    }
    return lane;
}

}  // namespace

std::unique_ptr<Driver> openWorkerChannel(std::unique_ptr<Driver> inner, DriverDeadlines deadlines)
{
    return std::make_unique<ChannelDriver>(detail::makeWorkerLane(std::move(inner)), deadlines);
}

std::unique_ptr<Driver> openIsolatedChannel(const std::filesystem::path& library, const DriverChannelSettings& settings)
{
    const auto helper = settings.helper.empty() ? defaultDriverHelper() : settings.helper;
    return std::make_unique<ChannelDriver>(detail::makeIsolatedLane(library, helper, settings.restartDelay),
                                           settings.deadlines);
}

std::unique_ptr<Driver> openDriverChannel(const std::filesystem::path& library, const DriverChannelSettings& settings)
{
    if (settings.kind == DriverChannelKind::Direct) return openDriverLibrary(library);
    return std::make_unique<ChannelDriver>(sharedLane(library, settings), settings.deadlines);
}

std::filesystem::path defaultDriverHelper()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path beside = ec ? std::filesystem::path() : self.parent_path() / kDriverHelperName;
    if (!beside.empty() && ::access(beside.c_str(), X_OK) == 0) return beside;
    // An installed program finds the installation's helper, which lies with the project's other
    // private programs, not beside it in the folder of commands.
    if (const auto& installation = currentInstallation()) return installation->driverHelper;
    if (!beside.empty()) return beside;
    return kDriverHelperName;  // searched nowhere: spawning it fails and says so
}

}  // namespace quv::platform
