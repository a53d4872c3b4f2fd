// The widget over a driver that stops answering, with the real poll timer, the real 70 ms pause
// of the count request and the production deadlines (100 ms a read, 1000 ms a start): a thread
// presses a key every 20 ms while the driver hangs (or answers every call after 150 ms), and
// the benchmark reports how long keys waited for the event loop and how long after the driver
// stopped the picture turned not live. One iteration is one session of 1.6 s.
//
//   keyWaitMaxMs        the longest wait of any key pressed after the driver stopped answering
//   keyWaitMaxKnownMs   the same for keys pressed after the first tick that missed the deadline
//   keyWaitMedianMs     the median wait
//   notLiveAfterMs      from the driver's stop to liveChanged(false); -1: stayed live
#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_installation.h"
#include "platform/driverchannel.h"
#include "qt/quvdiagwidget.h"
#include "shell/quvdiagdisplay_p.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quv::platform::DriverChannelKind;

void runFor(std::chrono::milliseconds d)
{
    const auto until = Clock::now() + d;
    while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Session {
    std::vector<Clock::time_point> posted;
    std::vector<Clock::time_point> delivered;
};

class KeyStamps : public QObject {
public:
    std::vector<Clock::time_point>* delivered = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) delivered->push_back(Clock::now());
        return false;
    }
};

void writeFault(const std::filesystem::path& file, const std::string& line)
{
    const auto next = file.string() + ".next";
    std::ofstream(next, std::ios::trunc) << line << '\n';
    std::filesystem::rename(next, file);
}

void BM_KeysWhileTheDriverStops(benchmark::State& state, DriverChannelKind kind, const char* fault)
{
    quv::bench::Installation inst;
    const auto faultFile = std::filesystem::temp_directory_path() / ("quvdiag-bench-fault-" + std::to_string(::getpid()));
    writeFault(faultFile, "healthy");
    ::setenv("QUVFUNC_FAULT", faultFile.c_str(), 1);

    quv::platform::DriverChannelSettings settings;
    settings.kind = kind;
    settings.helper = QUVDIAG_DRIVERHOST_PATH;
    std::vector<double> waits;
    double worst = 0;
    double worstKnown = 0;
    double notLive = 0;
    for (auto _ : state) {
        writeFault(faultFile, "healthy");
        quv::shell::DisplayServices services;
        services.circuit.makeDriver = [&] {
            return kind == DriverChannelKind::Isolated ? quv::platform::openIsolatedChannel(QUVFUNC_FAULTY_PATH, settings)
                                                       : kind == DriverChannelKind::Worker
                                                             ? quv::platform::openWorkerChannel(
                                                                   quv::platform::openDriverLibrary(QUVFUNC_FAULTY_PATH))
                                                             : quv::platform::openDriverLibrary(QUVFUNC_FAULTY_PATH);
        };
        quv::qt::QuvDiagWidget w(services);
        w.show();
        w.InitQuv(false);
        if (!runUntil([&] { return w.isLive(); }, 3s)) {
            state.SkipWithError("the widget did not turn live over the healthy driver");
            break;
        }
        std::optional<Clock::time_point> known;
        QObject::connect(&w, &quv::qt::QuvDiagWidget::pollOutcomeChanged, &w, [&](int outcome, const QString&) {
            if (outcome == static_cast<int>(quv::PollOutcomeClass::DriverNotAnswering) && !known) known = Clock::now();
        });
        std::optional<Clock::time_point> wentNotLive;
        QObject::connect(&w, &quv::qt::QuvDiagWidget::liveChanged, &w, [&](bool live, const QString&) {
            if (!live && !wentNotLive) wentNotLive = Clock::now();
        });

        Session s;
        KeyStamps stamps;
        stamps.delivered = &s.delivered;
        w.installEventFilter(&stamps);
        std::mutex mutex;
        std::atomic<bool> stop{false};
        writeFault(faultFile, fault);
        const auto stoppedAt = Clock::now();
        // A key event asks for the keyboard device, which Qt makes on first use as a child of the
        // application: made here, on the application's thread, not on the presser's.
        (void)QInputDevice::primaryKeyboard();
        std::thread presser([&] {
            while (!stop) {
                {
                    const std::lock_guard lock(mutex);
                    s.posted.push_back(Clock::now());
                }
                QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
                std::this_thread::sleep_for(20ms);
            }
        });
        runFor(1600ms);
        stop = true;
        presser.join();
        runUntil([&] { return s.delivered.size() >= s.posted.size(); }, 5s);
        w.removeEventFilter(&stamps);
        writeFault(faultFile, "healthy");

        for (std::size_t i = 0; i < s.posted.size() && i < s.delivered.size(); ++i) {
            const double wait = ms(s.delivered[i] - s.posted[i]);
            waits.push_back(wait);
            worst = std::max(worst, wait);
            if (known && s.posted[i] >= *known) worstKnown = std::max(worstKnown, wait);
        }
        notLive = wentNotLive ? ms(*wentNotLive - stoppedAt) : -1;
    }
    ::unsetenv("QUVFUNC_FAULT");
    std::filesystem::remove(faultFile);
    if (waits.empty()) return;
    std::sort(waits.begin(), waits.end());
    state.counters["keyWaitMaxMs"] = worst;
    state.counters["keyWaitMaxKnownMs"] = worstKnown;
    state.counters["keyWaitMedianMs"] = waits[waits.size() / 2];
    state.counters["notLiveAfterMs"] = notLive;
}

BENCHMARK_CAPTURE(BM_KeysWhileTheDriverStops, WorkerHang, DriverChannelKind::Worker, "hang")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeysWhileTheDriverStops, IsolatedHang, DriverChannelKind::Isolated, "hang")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeysWhileTheDriverStops, WorkerSlow150, DriverChannelKind::Worker, "sleep 150 all")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeysWhileTheDriverStops, DirectSlow150, DriverChannelKind::Direct, "sleep 150 all")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
