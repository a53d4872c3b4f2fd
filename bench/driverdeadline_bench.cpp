// How long callers wait for a driver that stops answering, through the worker and the isolated
// channel with the production deadlines (25 ms a count or read, 1000 ms a start or stop): the
// channel's own calls and the display's ticks, start, stop and end. The tests hold the same
// paths to their results (tests/platform/driverchannel_test.cpp,
// tests/shell/driverdeadline_test.cpp); the times are these figures.
//
//   deadlineMs         the deadline of the calls measured
//   missedMs           the call (or tick, start, stop) in which the driver stops answering
//   laterMaxMs         the longest of five further calls (ticks) while that call is still out
//   endMs              destroying the channel (display) while a call is out
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_installation.h"
#include "diagnosis/polloutcome.h"
#include "elements/iconloader.h"
#include "form/manualuiloop.h"
#include "platform/driverchannel.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/failure.h"

namespace quv::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::DriverChannelKind;

double msOf(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The misbehaving test driver's fault line, replaced whole.
class Fault {
public:
    Fault() : file_(installation().root() / "fault")
    {
        set("healthy");
        ::setenv("QUVFUNC_FAULT", file_.c_str(), 1);
    }
    ~Fault()
    {
        set("healthy");
        ::unsetenv("QUVFUNC_FAULT");
    }
    void set(const std::string& line) const
    {
        const auto next = file_.string() + ".next";
        std::ofstream(next, std::ios::trunc) << line << '\n';
        std::filesystem::rename(next, file_);
    }

private:
    std::filesystem::path file_;
};

platform::DriverChannelSettings settingsOf(DriverChannelKind kind)
{
    platform::DriverChannelSettings s;
    s.kind = kind;
    s.helper = QUVDIAG_DRIVERHOST_PATH;
    return s;
}

std::unique_ptr<platform::Driver> channelOf(DriverChannelKind kind)
{
    if (kind == DriverChannelKind::Worker) return platform::openWorkerChannel(platform::openDriverLibrary(QUVFUNC_FAULTY_PATH));
    return platform::openIsolatedChannel(QUVFUNC_FAULTY_PATH, settingsOf(kind));
}

bool answers(platform::Driver& d)
{
    try {
        int32_t count = 0;
        d.QuvGetNodes(count);
        return count == 2;
    } catch (const Failure&) {
        return false;
    }
}

// Channels over one library share its worker: the next session waits until the driver answers
// again after a hang was released.
void waitUntilTheDriverAnswers(DriverChannelKind kind)
{
    const auto until = Clock::now() + 10s;
    while (Clock::now() < until) {
        const auto d = channelOf(kind);
        int32_t status = 0x260;
        try {
            d->QuvInit(status);
        } catch (const Failure&) {
            continue;
        }
        if (status == 1 && answers(*d)) return;
    }
}

// What one benchmark's sessions waited, summed; reported as averages per session.
struct Waits {
    double missed = 0;
    std::optional<double> later;
    std::optional<double> end;

    void report(benchmark::State& state, std::chrono::milliseconds deadline) const
    {
        const auto avg = benchmark::Counter::kAvgIterations;
        state.counters["deadlineMs"] = static_cast<double>(deadline.count());
        state.counters["missedMs"] = benchmark::Counter(missed, avg);
        if (later) state.counters["laterMaxMs"] = benchmark::Counter(*later, avg);
        if (end) state.counters["endMs"] = benchmark::Counter(*end, avg);
    }
};

// The longest of five runs of f.
double longestOfFive(const std::function<void()>& f)
{
    double most = 0;
    for (int i = 0; i < 5; ++i) most = std::max(most, msOf(f));
    return most;
}

// Ends a session: the hang released, then (not timed) until the driver answers again.
void release(benchmark::State& state, const Fault& fault, DriverChannelKind kind)
{
    fault.set("healthy");
    state.PauseTiming();
    waitUntilTheDriverAnswers(kind);
    state.ResumeTiming();
}

void BM_ChannelCallsOverAHangingDriver(benchmark::State& state, DriverChannelKind kind)
{
    Fault fault;
    Waits waits{0, 0.0, 0.0};
    for (auto _ : state) {
        auto d = channelOf(kind);
        int32_t status = 0x260;
        d->QuvInit(status);
        if (status != 1 || !answers(*d)) {
            state.SkipWithError("the healthy driver did not start");
            break;
        }
        fault.set("hang");
        std::vector<int32_t> image(platform::kDriverImageSize);
        int32_t count = 2;
        waits.missed += msOf([&] {
            try {
                d->QuvRead(image.data(), count);
            } catch (const Failure&) {
            }
        });
        *waits.later += longestOfFive([&] { (void)answers(*d); });
        *waits.end += msOf([&] { d.reset(); });
        release(state, fault, kind);
    }
    waits.report(state, platform::DriverDeadlines{}.call);
}

class AnyIcon : public elements::IconLoader {
public:
    bool load(const std::string&) override { return true; }
};

// A display over the misbehaving driver through a channel of the kind, on the manual loop.
struct Display {
    explicit Display(DriverChannelKind kind)
    {
        (void)installation();
        resetQuvGlobal();
        shell::DisplayServices s;
        s.circuit.makeDriver = [kind] { return channelOf(kind); };
        s.circuit.sleeper = &pause;
        s.icons = &icons;
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
    }
    PollOutcomeClass tick()
    {
        loop.tick(display->form().Timer1);
        return display->pollOutcome().outcome;
    }
    // Started over the healthy driver and read; false (the session skipped) otherwise. Right
    // after the session before released its hang, a start may still fail its node count (the
    // released call ending meanwhile) and a first read may miss its deadline on a loaded
    // machine: the start is tried again a poll period apart for up to two seconds (untimed:
    // the callers pause the timing).
    bool running(benchmark::State& state)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        do {
            display->InitQuv(false);
            if (display->circuit()->iInitOk == 0 && wasRead(tick())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (std::chrono::steady_clock::now() < giveUp);
        state.SkipWithError(("the display did not read the healthy driver: " + display->pollOutcome().reason).c_str());
        return false;
    }

    NoPause pause;
    AnyIcon icons;
    form::ManualUiLoop loop;
    std::unique_ptr<shell::QuvDiagDisplay> display;
};

void BM_DisplayTicksOverAHangingRead(benchmark::State& state, DriverChannelKind kind)
{
    Fault fault;
    Waits waits{0, 0.0, 0.0};
    for (auto _ : state) {
        state.PauseTiming();
        Display d(kind);
        if (!d.running(state)) break;
        state.ResumeTiming();
        fault.set("hang");
        waits.missed += msOf([&] { (void)d.tick(); });
        *waits.later += longestOfFive([&] { (void)d.tick(); });
        *waits.end += msOf([&] { d.display.reset(); });
        release(state, fault, kind);
    }
    waits.report(state, platform::DriverDeadlines{}.call);
}

void BM_DisplayStartOverAHangingInit(benchmark::State& state, DriverChannelKind kind)
{
    Fault fault;
    Waits waits;
    for (auto _ : state) {
        state.PauseTiming();
        Display d(kind);
        fault.set("hang QuvInit");
        state.ResumeTiming();
        waits.missed += msOf([&] { d.display->InitQuv(false); });
        release(state, fault, kind);
    }
    waits.report(state, platform::DriverDeadlines{}.start);
}

void BM_DisplayStopOverAHangingDeInit(benchmark::State& state, DriverChannelKind kind)
{
    Fault fault;
    Waits waits{0, std::nullopt, 0.0};
    for (auto _ : state) {
        state.PauseTiming();
        Display d(kind);
        if (!d.running(state)) break;
        fault.set("hang QuvDeInit");
        state.ResumeTiming();
        int16_t unused = 0;
        waits.missed += msOf([&] { (void)d.display->ResetQuv(unused); });
        *waits.end += msOf([&] { d.display.reset(); });
        release(state, fault, kind);
    }
    waits.report(state, platform::DriverDeadlines{}.start);
}

BENCHMARK_CAPTURE(BM_ChannelCallsOverAHangingDriver, Worker, DriverChannelKind::Worker)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChannelCallsOverAHangingDriver, Isolated, DriverChannelKind::Isolated)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DisplayTicksOverAHangingRead, Worker, DriverChannelKind::Worker)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DisplayTicksOverAHangingRead, Isolated, DriverChannelKind::Isolated)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DisplayStartOverAHangingInit, Worker, DriverChannelKind::Worker)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DisplayStartOverAHangingInit, Isolated, DriverChannelKind::Isolated)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DisplayStopOverAHangingDeInit, Worker, DriverChannelKind::Worker)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DisplayStopOverAHangingDeInit, Isolated, DriverChannelKind::Isolated)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quv::bench

BENCHMARK_MAIN();
