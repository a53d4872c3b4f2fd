// historian [--db URL] [--for SECONDS]: hears every cell of the plant on the broker of the
// settings' [MQTT] section and keeps every change in the database (docs/historian.md) until
// SECONDS have passed or SIGINT / SIGTERM asks it to stop; then writes what waits and prints a
// summary line.
#include <chrono>
#include <iostream>
#include <thread>

#include "commands.h"
#include "historian/historian.h"
#include "historiandb.h"
#include "mqtt/mqttsettings.h"
#include "platform/platform.h"
#include "pollloop.h"
#include "support/json.h"

namespace quv::cli {

namespace {

// How often the end of the run is looked for (a signal sets a flag, which is looked at).
constexpr std::chrono::milliseconds kLookEvery{100};

}  // namespace

int cmdHistorian(const Args& args, std::ostream& out)
{
    std::optional<std::string> db;
    double seconds = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) db = args[++i];
        else if (args[i] == "--for" && i + 1 < args.size()) seconds = forSeconds(args[++i]);
        else throw UsageError{"historian takes [--db URL] [--for SECONDS], not '" + args[i] + "'"};
    }
    const std::filesystem::path& settingsFile = platform::current().settings().file;
    const historian::HistorianSettings stored = historian::loadHistorianSettings(settingsFile);
    historian::HistorianSetup setup;
    setup.database = databaseOf(db, stored, "historian");
    setup.keepDays = stored.keepDays;
    const mqtt::MqttSettings settings = mqtt::loadMqttSettings(settingsFile);

    const InterruptScope interruptible;
    historian::Historian historian(settings, setup,
                                   [](const std::string& line) { std::cerr << "quvdiag-cli: historian: " << line << "\n"; });
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!interruptRequested() && (seconds == 0 || Clock::now() < until))
        std::this_thread::sleep_for(seconds == 0 ? kLookEvery : std::min<Clock::duration>(kLookEvery, until - Clock::now()));
    historian.stop();

    const historian::HistorianStatus s = historian.status();
    JsonWriter w;
    w.beginObject()
        .key("heard").value(static_cast<int64_t>(s.heard))
        .key("refused").value(static_cast<int64_t>(s.refused))
        .key("events").value(static_cast<int64_t>(s.events))
        .key("written").value(static_cast<int64_t>(s.database.written))
        .key("waiting").value(static_cast<int64_t>(s.database.waiting))
        .key("dropped").value(static_cast<int64_t>(s.database.dropped))
        .key("removed").value(static_cast<int64_t>(s.database.removed))
        .endObject();
    out << w.str() << "\n" << std::flush;
    // Events that could not be written are a failure of the run, told on standard error.
    return s.database.waiting == 0 && s.database.dropped == 0 ? 0 : 1;
}

}  // namespace quv::cli
