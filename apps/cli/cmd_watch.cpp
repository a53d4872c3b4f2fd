// watch [--for SECONDS] [--summary SECONDS]: watches every cell of the plant on the broker of the
// settings' [MQTT] section (docs/mqtt.md) and prints one JSON line per change of one cell, the
// connection when it changes, and with --summary the whole plant every SECONDS (watchlines.h,
// docs/cli.md).
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "commands.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/plantwatcher.h"
#include "platform/platform.h"
#include "pollloop.h"
#include "watchlines.h"

namespace quv::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How often the plant is looked at without a change reported: staleness is judged on the
// clock, and an interrupt is noticed.
constexpr std::chrono::milliseconds kLookEvery{500};
// A look costs the plant's size, whatever changed: the next one waits this many times as long
// as the last took, so that looking stays about a hundredth of a core however many cells send.
// At 1,000 cells that is some 30 ms, far below the 200 ms between two states of one cell; a
// small plant is looked at after every message.
constexpr int kLookSpacing = 100;

Clock::duration secondsOf(double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

}  // namespace

int cmdWatch(const Args& args, std::ostream& out)
{
    double seconds = 0, summaryEvery = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--for" && i + 1 < args.size()) {
            seconds = forSeconds(args[++i]);
        } else if (args[i] == "--summary" && i + 1 < args.size()) {
            try {
                summaryEvery = forSeconds(args[++i]);
            } catch (const UsageError&) {
                throw UsageError{"--summary takes a number of seconds above 0, not '" + args[i] + "'"};
            }
        } else {
            throw UsageError{"watch takes [--for SECONDS] [--summary SECONDS], not '" + args[i] + "'"};
        }
    }
    const mqtt::MqttSettings settings = mqtt::loadMqttSettings(platform::current().settings().file);

    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;
    const InterruptScope interruptible;
    mqtt::PlantWatcher watcher(settings, {}, [](const std::string& line) { std::cerr << "quvdiag-cli: watch: " << line << "\n"; });
    watcher.setChangedHandler([&] {
        {
            std::lock_guard lock(mutex);
            pending = true;
        }
        changed.notify_one();
    });
    const auto start = Clock::now();
    const auto until = seconds > 0 ? start + secondsOf(seconds) : Clock::time_point::max();
    auto nextSummary = summaryEvery > 0 ? start : Clock::time_point::max();
    PlantChanges changes;
    while (!interruptRequested()) {
        const auto lookStart = Clock::now();
        const bool connected = watcher.status().connected;
        const std::vector<mqtt::CellSummary> cells = watcher.cells();
        const std::vector<std::string> lines = changes.look(connected, cells);
        const auto lookTook = Clock::now() - lookStart;
        for (const std::string& line : lines) out << line << "\n";
        if (lookStart >= nextSummary) {
            out << plantLine(connected, cells) << "\n";
            while (nextSummary <= lookStart) nextSummary += secondsOf(summaryEvery);
        }
        out << std::flush;
        if (Clock::now() >= until) break;
        const auto nextLook = Clock::now() + std::min<Clock::duration>(kLookSpacing * lookTook, kLookEvery);
        std::unique_lock lock(mutex);
        const auto wakeAt = std::min({until, nextSummary, Clock::now() + kLookEvery});
        changed.wait_until(lock, wakeAt, [&] { return pending; });
        const bool news = pending;
        pending = false;
        lock.unlock();
        // News that comes while the last look is still fresh waits for its turn (or the end).
        if (news) std::this_thread::sleep_until(std::min({nextLook, until, nextSummary}));
    }
    return 0;
}

}  // namespace quv::cli
