// The driver channels against real libraries: the recording one for the calls a driver sees, the
// misbehaving one for hangs, slow answers, garbage and deaths, in both the worker and the
// isolated kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "common/recording_log.h"
#include "platform/driver.h"
#include "platform/driverchannel.h"
#include "support/failure.h"

namespace quv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::Driver;
using platform::DriverChannelKind;
using test::eventually;
using test::failsWith;
using test::failureOf;
using ::testing::HasSubstr;

// Serves as the calls' deadline and also as the measure for "at once": a call that waited for its
// deadline cannot finish below it.
constexpr auto kDeadline = 50ms;

platform::DriverChannelSettings channelSettings(DriverChannelKind kind, std::chrono::milliseconds deadline = kDeadline)
{
    platform::DriverChannelSettings s;
    s.kind = kind;
    s.deadlines = {deadline, deadline};
    s.helper = QUVDIAG_DRIVERHOST_PATH;
    // Short, so that tests waiting for a new helper see it soon. The back-off test sets its own
    // value.
    s.restartDelay = 10ms;
    return s;
}

// The worker channel gets an opened library, the isolated one only the path. A kind other than
// Worker ends up as an isolated channel.
std::unique_ptr<Driver> openChannel(DriverChannelKind kind, const std::string& library,
                                    std::chrono::milliseconds deadline = kDeadline)
{
    if (kind == DriverChannelKind::Worker)
        return platform::openWorkerChannel(platform::openDriverLibrary(library), {deadline, deadline});
    return platform::openIsolatedChannel(library, channelSettings(kind, deadline));
}

// f runs on the calling thread and its exceptions pass through, so the callers catch an expected
// failure inside f to get a time at all.
std::chrono::milliseconds timeOf(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

int32_t init(Driver& d, int32_t address)
{
    // QuvInit takes the address by reference and writes its result over it. If nothing were
    // written, the address would come back instead of the 1 that the tests expect.
    d.QuvInit(address);
    return address;
}

int32_t nodes(Driver& d)
{
    // Starts at -1 so that a call that leaves the count alone is not mistaken for a driver without
    // nodes.
    int32_t count = -1;
    d.QuvGetNodes(count);
    return count;
}

std::vector<int32_t> read(Driver& d, int32_t count)
{
    // The buffer has the full image size whatever count is passed, because the driver may fill
    // more than count suggests. The -1 marks the values it left alone.
    std::vector<int32_t> image(platform::kDriverImageSize, -1);
    d.QuvRead(image.data(), count);
    return image;
}

// What a script of calls saw: every result in order.
std::vector<int32_t> script(Driver& d)
{
    std::vector<int32_t> seen;
    seen.push_back(init(d, 0x280));
    seen.push_back(nodes(d));
    seen.push_back(init(d, 0x260));
    seen.push_back(nodes(d));
    const auto image = read(d, 2);
    // The whole image is kept, with the -1 values too, so a channel must also leave alone what a
    // direct call leaves alone.
    seen.insert(seen.end(), image.begin(), image.end());
    d.QuvDeInit();
    // Asked once more after QuvDeInit, so the state behind the channel is compared as well as the
    // calls.
    seen.push_back(nodes(d));
    return seen;
}

// Loading and unloading depend on how a channel holds its library, so they are taken out before
// call logs are compared.
std::vector<std::string> callsOnly(std::vector<std::string> lines)
{
    std::erase_if(lines, [](const std::string& l) { return l == "load" || l == "unload"; });
    return lines;
}

class ChannelKinds : public ::testing::TestWithParam<DriverChannelKind> {
protected:
    std::unique_ptr<Driver> faulty(std::chrono::milliseconds deadline = kDeadline)
    {
        return openChannel(GetParam(), QUVFUNC_FAULTY_PATH, deadline);
    }
    // Started and asked once, so that a fault set next meets a running driver.
    std::unique_ptr<Driver> startedFaulty(std::chrono::milliseconds deadline = kDeadline)
    {
        auto d = faulty(deadline);
        EXPECT_EQ(init(*d, 0x260), 1);
        EXPECT_EQ(nodes(*d), 2);
        return d;
    }
    // The driver answers reads with its two nodes again.
    static bool readsAgain(Driver& d)
    {
        try {
            // The four leading values and the six of the first node come first, so offset 5 in the
            // second node is index 4 + 6 + 5 = 15. The failure is turned into false because this
            // is polled while the channel may still be recovering.
            return nodes(d) == 2 && read(d, 2)[4 + 6 + 5] == 15;
        } catch (const Failure&) {
            return false;
        }
    }

    test::FaultFile fault;
};

TEST_P(ChannelKinds, AnAnsweringDriverSeesTheCallsAndGivesTheResultsOfADirectCall)
{
    test::RecordingLog record;
    const auto direct = platform::openDriverLibrary(QUVFUNC_RECORDING_PATH);
    const auto directSeen = script(*direct);
    const auto directCalls = callsOnly(record.lines());
    // Without this the log would still hold the calls of the direct run, and the second comparison
    // would see both.
    record.clear();

    const auto channel = openChannel(GetParam(), QUVFUNC_RECORDING_PATH);
    EXPECT_EQ(script(*channel), directSeen);
    EXPECT_EQ(callsOnly(record.lines()), directCalls);
    // The log holds addresses in decimal: 0x280 is 640 and 0x260 is 608. Spelling the list out
    // keeps two equally empty logs from passing.
    EXPECT_EQ(directCalls, (std::vector<std::string>{"QuvInit 640", "QuvGetNodes", "QuvInit 608", "QuvGetNodes",
                                                      "QuvRead 2", "QuvDeInit", "QuvGetNodes"}));
}

TEST_P(ChannelKinds, TheLibrarysOwnFailuresReachTheCallerAsTheyAre)
{
    for (const std::string& library : {std::string("/nonexistent/libquvfunc-none.so"), std::string(QUVFUNC_PARTIAL_PATH)}) {
        SCOPED_TRACE(library);
        std::string directDescription;
        int32_t directNumber = 0;
        try {
            // Opening and the first call stand together, since the failure may come from either;
            // the channel below is opened and called in the same way.
            nodes(*platform::openDriverLibrary(library));
        } catch (const Failure& f) {
            directNumber = f.number();
            directDescription = f.description();
        }
        // Makes sure the direct call did fail; otherwise there would be nothing to compare the
        // channel with.
        ASSERT_NE(directNumber, 0);
        EXPECT_TRUE(failsWith([&] { nodes(*openChannel(GetParam(), library)); }, directNumber, directDescription));
    }
}

TEST_P(ChannelKinds, AHangingCallMissesItsDeadlineAndTheCallsAfterItFailAtOnce)
{
    const auto d = startedFaulty();
    fault.set("hang");
    // The read is waited for as long as its deadline (how much longer a loaded machine takes
    // is bench/driverdeadline_bench.cpp's figure), and fails as not answering.
    const auto missed = timeOf([&] {
        EXPECT_TRUE(failsWith([&] { read(*d, 2); }, errDriverNotAnswering, HasSubstr("gave no answer within 50 ms")));
    });
    EXPECT_GE(missed, kDeadline);
    // Five polls' worth of calls while the read is still out: none is made, so none waits.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(failsWith([&] { nodes(*d); }, errDriverNotAnswering, HasSubstr("not made, an earlier call has not returned yet")));
    }

    fault.set("healthy");
    EXPECT_TRUE(eventually([&] { return readsAgain(*d); }));
}

TEST_P(ChannelKinds, ASlowDriverAnswersWithinTheDeadlineAndFailsBeyondIt)
{
    struct Case {
        const char* fault;
        std::chrono::milliseconds deadline;
        int32_t failure;
    };
    // A sleep of 5 ms is far inside 500 ms, and 150 ms is well beyond 50 ms, so a loaded machine
    // does not blur the two. A failure of 0 stands for a call that succeeded.
    for (const Case c : {Case{"sleep 5 all", 500ms, 0}, Case{"sleep 150 all", kDeadline, errDriverNotAnswering}}) {
        SCOPED_TRACE(c.fault);
        const auto d = startedFaulty(c.deadline);
        fault.set(c.fault);
        EXPECT_EQ(failureOf([&] { EXPECT_EQ(nodes(*d), 2); }), c.failure);
        // The fault outlives the round, so it has to be lifted before the next driver is started.
        fault.set("healthy");
        EXPECT_TRUE(eventually([&] { return readsAgain(*d); }));
    }
}

TEST_P(ChannelKinds, AGarbageImageReachesTheCallerUnjudged)
{
    const auto d = startedFaulty();
    fault.set("garbage");
    const auto image = read(*d, 2);
    // The values are 0x10000 plus their index, more than 16 bits can hold, so a channel that
    // narrowed them would show. Index 255 is checked although the count is 2, as the whole image
    // has to come through.
    EXPECT_EQ(image[0], 0x10000);
    EXPECT_EQ(image[255], 0x10000 + 255);
}

// The direct kind is left out because it has no deadline to miss. The names end up in the test
// names, where GoogleTest allows no blanks.
INSTANTIATE_TEST_SUITE_P(, ChannelKinds, ::testing::Values(DriverChannelKind::Worker, DriverChannelKind::Isolated),
                         [](const auto& param) {
                             return param.param == DriverChannelKind::Worker ? std::string("Worker") : std::string("Isolated");
                         });

TEST(WorkerChannel, DestroyedWhileACallIsOutItDoesNotWaitForIt)
{
    test::FaultFile fault;
    auto d = openChannel(DriverChannelKind::Worker, QUVFUNC_FAULTY_PATH);
    EXPECT_EQ(init(*d, 0x260), 1);
    fault.set("hang");
    EXPECT_EQ(failureOf([&] { read(*d, 2); }), errDriverNotAnswering);
    // The worker still runs the read, which hangs until the fault file is healthy again at the
    // end of the test: the channel goes without waiting for it (or the test would not end). The
    // worker owns all it touches when the call returns.
    d.reset();
}

TEST(WorkerChannel, ChannelsOverOneLibraryShareItsWorker)
{
    test::FaultFile fault;
    const auto settings = channelSettings(DriverChannelKind::Worker);
    // Both channels are opened by path here, which is what lets them find the same worker.
    const auto a = platform::openDriverChannel(QUVFUNC_FAULTY_PATH, settings);
    const auto b = platform::openDriverChannel(QUVFUNC_FAULTY_PATH, settings);
    EXPECT_EQ(init(*a, 0x260), 1);
    // One load, one state: b sees the driver a started.
    EXPECT_EQ(nodes(*b), 2);
    fault.set("hang");
    EXPECT_EQ(failureOf([&] { read(*a, 2); }), errDriverNotAnswering);
    // The read that a sent out occupies the shared worker, so b is refused at once although its
    // own calls were all answered.
    EXPECT_TRUE(failsWith([&] { nodes(*b); }, errDriverNotAnswering, HasSubstr("has not returned")));
}

TEST(DirectChannel, IsTheLibraryItself)
{
    // 120 ms is longer than the 50 ms in the settings, so a channel that kept to the deadline
    // would fail the read.
    test::FaultFile fault("sleep 120");
    auto settings = channelSettings(DriverChannelKind::Direct);
    const auto d = platform::openDriverChannel(QUVFUNC_FAULTY_PATH, settings);
    EXPECT_EQ(init(*d, 0x260), 1);
    // No deadline: the slow read is waited for.
    EXPECT_EQ(read(*d, 2)[4 + 5], 15);
}

class IsolatedChannel : public ::testing::Test {
protected:
    test::FaultFile fault;
};

TEST_F(IsolatedChannel, ADriverThatDiesEndsOnlyTheHelperWhichIsStartedAgainWithTheDriverStarted)
{
    struct Case {
        const char* fault;
        const char* how;
    };
    // Each way of dying has to be named in the failure: the two signals by number and name, the
    // plain exit by its status.
    for (const Case c : {Case{"crash", "signal 11 (SIGSEGV)"}, Case{"abort", "signal 6 (SIGABRT)"},
                         Case{"exit", "exited with status 3"}}) {
        SCOPED_TRACE(c.fault);
        const test::RawSegv rawSegv;
        const auto d = openChannel(DriverChannelKind::Isolated, QUVFUNC_FAULTY_PATH);
        EXPECT_EQ(init(*d, 0x260), 1);
        fault.set(c.fault);
        EXPECT_TRUE(failsWith([&] { read(*d, 2); }, errDriverHelperLost, HasSubstr(c.how)));
        fault.set("healthy");
        // The new helper's driver is started at the address that started the last one, so the
        // reads carry the nodes without a start of the caller's.
        EXPECT_TRUE(eventually([&] {
            try {
                return nodes(*d) == 2 && read(*d, 2)[4 + 6 + 5] == 15;
            } catch (const Failure&) {
                return false;
            }
        }));
    }
}

TEST_F(IsolatedChannel, AfterAnEndTheHelperIsNotStartedBeforeTheBackOffPassed)
{
    auto settings = channelSettings(DriverChannelKind::Isolated);
    // Much longer than the test runs, so the second call is sure to fall into the pause.
    settings.restartDelay = 60s;
    const auto d = platform::openIsolatedChannel(QUVFUNC_FAULTY_PATH, settings);
    fault.set("exit all");
    EXPECT_EQ(failureOf([&] { nodes(*d); }), errDriverHelperLost);
    // With the driver healthy again, the second failure can come only from the pause and not from
    // another death.
    fault.set("healthy");
    EXPECT_TRUE(failsWith([&] { nodes(*d); }, errDriverHelperLost, HasSubstr("after a pause")));
}

TEST_F(IsolatedChannel, AHelperWhoseCallStaysOutIsEndedAndStartedAgain)
{
    // Ten deadlines of 20 ms are 200 ms, so the wait for the helper's end stays short.
    const auto d = openChannel(DriverChannelKind::Isolated, QUVFUNC_FAULTY_PATH, 20ms);
    EXPECT_EQ(init(*d, 0x260), 1);
    fault.set("hang");
    EXPECT_EQ(failureOf([&] { read(*d, 2); }), errDriverNotAnswering);
    // Not answering while the read is young; after ten deadlines the helper is ended.
    EXPECT_TRUE(eventually([&] { return failureOf([&] { nodes(*d); }) == errDriverHelperLost; }));
    fault.set("healthy");
    // Here the start of the new helper is under test, so an answer to QuvGetNodes is enough. Calls
    // made before it is up still fail and are tried again.
    EXPECT_TRUE(eventually([&] {
        try {
            return nodes(*d) == 2;
        } catch (const Failure&) {
            return false;
        }
    }));
}

TEST_F(IsolatedChannel, AHelperThatAnswersGarbageIsEnded)
{
    auto settings = channelSettings(DriverChannelKind::Isolated);
    // The library path stays a good one, so the failure has to come from what the helper answers.
    settings.helper = GARBAGE_DRIVERHOST_PATH;
    const auto d = platform::openIsolatedChannel(QUVFUNC_FAULTY_PATH, settings);
    EXPECT_TRUE(failsWith([&] { nodes(*d); }, errDriverHelperLost, HasSubstr("garbage")));
}

TEST_F(IsolatedChannel, AMissingHelperFailsTheCalls)
{
    auto settings = channelSettings(DriverChannelKind::Isolated);
    settings.helper = "/nonexistent/quvdiag-driverhost";
    // Opening does not fail for a missing helper; the failure comes with the first call.
    const auto d = platform::openIsolatedChannel(QUVFUNC_FAULTY_PATH, settings);
    EXPECT_TRUE(failsWith([&] { nodes(*d); }, errDriverHelperLost, HasSubstr("could not be started")));
}

}  // namespace
}  // namespace quv
