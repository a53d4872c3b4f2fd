#pragma once
// Driver calls through a channel: a Driver that forwards the four entry points to another one
// and never lets a call hold its caller longer than a deadline.
//
//   direct     the calls run on the caller's thread, as long as they take
//   worker     the calls run one at a time on a worker thread; the caller waits up to the deadline
//   isolated   the calls run in a helper process of our own (quvdiag-driverhost) that loads the
//              library; a driver that crashes, aborts or exits takes only the helper with it
//
// A call that misses its deadline fails with errDriverNotAnswering; it stays out until the
// driver returns, and every call made meanwhile fails at once with the same number, so a hung
// driver costs one deadline and later calls never queue behind it. A driver that answers in
// time sees exactly the calls, arguments and order of the direct kind, and the caller gets
// exactly its results and failures.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/driver.h"

namespace quv::platform {

// The numbers are kept: they are what the settings spell as words.
enum class DriverChannelKind : int16_t {
    Direct = 0,
    Worker = 1,
    Isolated = 2,
};

struct DriverDeadlines {
    // QuvGetNodes, QuvRead: well under one poll period, and short enough that the tick in which a
    // driver starts to hang (its count request's 70 ms pause, then the call that hangs) keeps
    // the user waiting less than 100 ms.
    std::chrono::milliseconds call{25};
    std::chrono::milliseconds start{1000}; // QuvInit, QuvDeInit: a driver may open its device
};

struct DriverChannelSettings {
    DriverChannelKind kind = DriverChannelKind::Worker;
    DriverDeadlines deadlines;
    // The helper program of the isolated kind; empty: defaultDriverHelper().
    std::filesystem::path helper;
    // The wait before the first restart of a helper that ended; doubled after every further end
    // without a good answer in between, up to kMaxRestartDelay.
    std::chrono::milliseconds restartDelay{200};
};

inline constexpr std::chrono::milliseconds kMaxRestartDelay{5000};
// A helper whose call has been out this many times its deadline is ended and restarted.
inline constexpr int kHelperHangFactor = 10;
// The file name of the helper program.
inline constexpr const char* kDriverHelperName = "quvdiag-driverhost";

// A worker channel of its own over inner: one worker thread, which owns inner. Destroying the
// channel while a call is out does not wait for it: the worker finishes that call, drops its
// answer and ends, touching nothing the caller owned.
std::unique_ptr<Driver> openWorkerChannel(std::unique_ptr<Driver> inner, DriverDeadlines deadlines = {});

// An isolated channel of its own: one helper process over the library at path, started at the
// first call and restarted with back-off after it ended.
std::unique_ptr<Driver> openIsolatedChannel(const std::filesystem::path& library, const DriverChannelSettings& settings);

// The library at path through the channel the settings name. Worker and isolated channels over
// the same library share one worker (one helper): the library is loaded once per process and
// keeps one state, so a call still out in it makes every channel over it fail fast, and its
// calls keep coming from one thread, one at a time.
std::unique_ptr<Driver> openDriverChannel(const std::filesystem::path& library, const DriverChannelSettings& settings);

// quvdiag-driverhost in the folder of the running executable when it is there (a build tree),
// else the installation's (<prefix>/lib/quvdiag/quvdiag-driverhost).
std::filesystem::path defaultDriverHelper();

}  // namespace quv::platform
