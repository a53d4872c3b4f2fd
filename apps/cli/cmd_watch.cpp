// watch [--for SECONDS]: watches every cell of the plant on the broker of the settings' [MQTT]
// section (docs/mqtt.md) and prints one JSON line per change of the plant's summary.
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>

#include "commands.h"
#include "history/historycsv.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/plantwatcher.h"
#include "platform/platform.h"
#include "pollloop.h"
#include "support/json.h"

namespace quv::cli {

namespace {

// How often the summary is looked at without a change reported: staleness is judged on the
// clock, and an interrupt is noticed.
constexpr std::chrono::milliseconds kLookEvery{500};

const char* presenceName(mqtt::CellPresence p)
{
    switch (p) {
    case mqtt::CellPresence::Online: return "online";
    case mqtt::CellPresence::Offline: return "offline";
    case mqtt::CellPresence::Stale: return "stale";
    case mqtt::CellPresence::Unknown: return "unknown";
    }
    return "unknown";
}

// The plant as one line: the connection and every cell, worst first. Times of arrival are left
// out: a line is printed when what it shows changed, not when a cell resent the same.
std::string summaryLine(bool connected, const std::vector<mqtt::CellSummary>& cells)
{
    JsonWriter w;
    w.beginObject().key("connected").value(connected).key("cells").beginArray();
    for (const mqtt::CellSummary& c : cells) {
        w.beginObject()
            .key("cell").value(c.cell)
            .key("presence").value(presenceName(c.presence))
            .key("live").value(c.live)
            .key("notLiveReason").value(c.notLiveReason)
            .key("worstState").value(c.worstState)
            .key("notReady").value(static_cast<int64_t>(c.notReady))
            .key("nodeCount").value(static_cast<int64_t>(c.nodeCount))
            .key("lastStateAt");
        if (c.lastStateAt) w.value(history::isoTime(*c.lastStateAt));
        else w.null();
        w.endObject();
    }
    w.endArray().endObject();
    return w.str();
}

}  // namespace

int cmdWatch(const Args& args, std::ostream& out)
{
    double seconds = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--for" && i + 1 < args.size()) seconds = forSeconds(args[++i]);
        else throw UsageError{"watch takes [--for SECONDS], not '" + args[i] + "'"};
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
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::string last;
    while (!interruptRequested()) {
        const std::string line = summaryLine(watcher.status().connected, watcher.cells());
        if (line != last) {
            out << line << "\n" << std::flush;
            last = line;
        }
        if (seconds > 0 && Clock::now() >= until) break;
        std::unique_lock lock(mutex);
        const auto wakeAt = seconds > 0 ? std::min(until, Clock::now() + kLookEvery) : Clock::now() + kLookEvery;
        changed.wait_until(lock, wakeAt, [&] { return pending; });
        pending = false;
    }
    return 0;
}

}  // namespace quv::cli
