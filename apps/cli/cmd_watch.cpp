// watch [--for SECONDS] [--summary SECONDS]: watches every cell of the plant on the broker of the
// settings' [MQTT] section (docs/mqtt.md) and prints one JSON line per change of one cell, the
// connection when it changes, and with --summary the whole plant every SECONDS (watchlines.h,
// docs/cli.md).
#include <chrono>
#include <iostream>
#include <thread>

#include "commands.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/plantwatcher.h"
#include "platform/platform.h"
#include "pollloop.h"
#include "watchlines.h"
#include "watchqueue.h"

namespace quv::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait without a change told, so that an interrupt is noticed.
constexpr std::chrono::milliseconds kWakeEvery{500};
// Changes told within this much of the first are written together: a busy plant costs one
// wake-up and one write per batch, not per message, and a line leaves at most this late.
constexpr std::chrono::milliseconds kGatherFor{20};

Clock::duration secondsOf(double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

void print(std::ostream& out, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) out << line << "\n";
}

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

    const InterruptScope interruptible;
    const auto log = [](const std::string& line) { std::cerr << "quvdiag-cli: watch: " << line << "\n"; };
    ChangeQueue waiting;
    mqtt::PlantWatcher watcher(settings, {}, log);
    // Every change from here on is told; the first look says which of them it already holds.
    watcher.setChangedHandler([&waiting](const mqtt::WatcherChange& change) { waiting.add(change); });
    const auto start = Clock::now();
    const auto until = seconds > 0 ? start + secondsOf(seconds) : Clock::time_point::max();
    auto nextSummary = summaryEvery > 0 ? start : Clock::time_point::max();
    PlantChanges changes;
    print(out, changes.look(watcher.snapshot()));
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextSummary) {
            const mqtt::PlantSnapshot plant = watcher.snapshot();
            out << plantLine(plant.connected, plant.cells) << "\n";
            while (nextSummary <= now) nextSummary += secondsOf(summaryEvery);
        }
        out << std::flush;
        if (now >= until || interruptRequested()) break;
        if (!waiting.wait(std::min({until, nextSummary, now + kWakeEvery}))) continue;
        std::this_thread::sleep_until(std::min({until, nextSummary, Clock::now() + kGatherFor}));
        const ChangeQueue::Taken taken = waiting.take();
        for (const mqtt::WatcherChange& change : taken.changes) print(out, changes.take(change));
        if (taken.missed > 0) {
            log("fell behind by " + std::to_string(taken.missed) +
                " changes (standard output not read in time): the cells that differ now follow");
            print(out, changes.look(watcher.snapshot()));
        }
    }
    return 0;
}

}  // namespace quv::cli
