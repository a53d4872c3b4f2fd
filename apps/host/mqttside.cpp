#include "mqttside.h"

#include <QApplication>
#include <QElapsedTimer>
#include <iostream>
#include <optional>

#include "commandline.h"
#ifdef QUVDIAG_WITH_HISTORIAN
#include "historian/historiansettings.h"
#include "historianhistory.h"
#endif
#include "hostwindow.h"
#include "mqtt/displaypublisher.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/statepublisher.h"
#ifdef QUVDIAG_WITH_SPARKPLUG
#include "mqtt/sparkplugpublisher.h"
#include "mqtt/sparkplugsettings.h"
#endif
#include "plantwindow.h"
#include "quvdiag_version.h"
#include "qt/quvdiagwidget.h"
#include "snapshot.h"
#include "support/failure.h"

namespace quv::host {

struct MqttSide {
    mqtt::MqttSettings settings;
    std::filesystem::path settingsFile;  // its [History] tells the plant view where the historian keeps the plant's history
#ifdef QUVDIAG_WITH_SPARKPLUG
    std::optional<mqtt::SparkplugSettings> sparkplug;  // with --sparkplug
#endif
};

namespace {

using namespace std::chrono_literals;

// How long a snapshot of the plant view waits for the broker's retained states, and how long
// none may have come before they count as all there.
constexpr auto kRetainedWait = 5000ms;
constexpr auto kRetainedQuiet = 500ms;
// How long a snapshot of a cell's circuit waits for the display to read the cell's state.
constexpr auto kCellReadWait = 5000ms;

// The broker hands the retained states over right after the subscription, with no mark of
// their end: they are all there once they have stopped coming for a while.
void awaitRetainedStates(const mqtt::PlantWatcher& watcher)
{
    uint64_t seen = watcher.generation();
    QElapsedTimer quiet;
    quiet.start();
    waitUntil(
        [&] {
            if (watcher.generation() != seen) {
                seen = watcher.generation();
                quiet.restart();
            }
            return watcher.status().connected && quiet.elapsed() > kRetainedQuiet.count();
        },
        kRetainedWait);
}

// With a cell asked for, the picture is of its circuit once the display has polled it.
QWidget* cellShown(PlantWindow& plant, const std::string& cell)
{
    HostWindow* w = plant.cellWindow();
    if (!w) {
        std::cerr << "quvdiag-host: no state of cell " << cell << " arrived\n";
        return nullptr;
    }
    const auto& display = w->display().display();
    waitUntil([&] { return wasRead(display.pollOutcome().outcome) && !w->earlierHistoryPending(); }, kCellReadWait);
    w->updateLiveState();
    return w;
}

#ifdef QUVDIAG_WITH_SPARKPLUG
std::shared_ptr<const MqttSide> loadMqttSide(const std::filesystem::path& settingsFile, bool sparkplug)
{
    auto side = std::make_shared<MqttSide>(MqttSide{mqtt::loadMqttSettings(settingsFile), settingsFile, std::nullopt});
    if (sparkplug) side->sparkplug = mqtt::loadSparkplugSettings(settingsFile, side->settings);
    return side;
}

void publishCell(HostWindow& window, const MqttSide& mqtt)
{
    auto state = std::make_unique<mqtt::StatePublisher>(mqtt.settings);
    auto edge = mqtt.sparkplug ? std::make_unique<mqtt::SparkplugPublisher>(mqtt.settings, *mqtt.sparkplug) : nullptr;
    window.publishTo(std::make_unique<mqtt::DisplayPublisher>(std::move(state), std::move(edge)));
}
#else
// The command line refuses --sparkplug in this build, so no side asks for it.
std::shared_ptr<const MqttSide> loadMqttSide(const std::filesystem::path& settingsFile, bool)
{
    return std::make_shared<MqttSide>(MqttSide{mqtt::loadMqttSettings(settingsFile), settingsFile});
}

void publishCell(HostWindow& window, const MqttSide& mqtt)
{
    window.publishTo(std::make_unique<mqtt::StatePublisher>(mqtt.settings));
}
#endif

int runPlant(const HostCommandLine& cl, const MqttSide& mqtt)
{
    std::shared_ptr<mqtt::PlantWatcher> watcher;
    HostOptions cellOptions = cl.host;
    try {
#ifdef QUVDIAG_WITH_HISTORIAN
        // A remote cell's window shows what the historian kept of its last day.
        if (const auto db = historian::loadHistorianSettings(mqtt.settingsFile).database)
            cellOptions.earlierHistory = historianLastDay(*db);
#endif
        watcher = std::make_shared<mqtt::PlantWatcher>(mqtt.settings);
    } catch (const Failure& f) {
        std::cerr << "quvdiag-host: " << f.description() << " (" << f.number() << ")\n";
        return 1;
    }
    PlantWindow plant(watcher, cellOptions);
    if (cl.host.size.isValid()) plant.resize(cl.host.size);
    plant.show();
    if (cl.cell) plant.openWhenKnown(QString::fromStdString(*cl.cell));
    if (!cl.snapshot) return QApplication::exec();
    awaitRetainedStates(*watcher);
    plant.refresh();
    QWidget* shown = cl.cell ? cellShown(plant, *cl.cell) : &plant;
    return shown && saveSnapshot(*shown, *cl.snapshot) ? 0 : 1;
}

}  // namespace

const MqttSideEntry kMqttSideEntry = {QUVDIAG_VERSION_STRING, &loadMqttSide, &publishCell, &runPlant};

}  // namespace quv::host
