// record [--sim] [--for SECONDS] [--history FILE] OUT: polls the circuit as the display does and writes every
// changed image with its time into a scenario, so that a fault seen on site can be replayed
// anywhere with play.
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>

#include "circuit_json.h"
#include "commands.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvglobal.h"
#include "history/changehistory.h"
#include "history/circuitimage.h"
#include "history/firstout.h"
#include "history/historycsv.h"
#include "platform/platform.h"
#include "platform/sleeper.h"
#include "pollloop.h"
#include "scenario.h"
#include "support/failure.h"
#include "support/json.h"
#include "toolstartup.h"

namespace quv::cli {

namespace {

constexpr int32_t kTimedOut = 255;

}  // namespace

ScenarioImage imageOfRead(const QuvCircuit& circuit, const Collection<QuvNode>& nodes, const std::string& title)
{
    ScenarioImage image;
    image.title = title;
    image.nodes = nodes.Count();
    image.values = {circuit.yReadNode, circuit.yDataType, circuit.yStatus, circuit.yError};
    for (const auto& e : nodes) {
        const DiagData& d = e.value.lDiagData;
        // A record of a timed-out node keeps 0 as its number; the driver sent the marker.
        image.values.insert(image.values.end(), {d.NodeNo == 0 ? kTimedOut : d.NodeNo - 1, d.InDataA1, d.InDataA2, d.InDataB1,
                                                 d.InDataB2, d.ModType});
    }
    // The protocol as the driver sent it: the model keeps trailer bytes 1 to 5 in bytes 0 to 4
    // and trailer byte 6 in byte 6.
    const ErrProtRecord& p = QuvGlobal().ErrProt;
    image.values.insert(image.values.end(), {p[0], p[1], p[2], p[3], p[4], p[6]});
    return image;
}

int runRecord(const RecordOptions& options, QuvCircuit& circuit, const Collection<QuvNode>& firstRead, int16_t firstResult,
              platform::Sleeper& sleeper, const std::function<double()>& now, std::ostream& scenario, std::ostream& out)
{
    scenario << "# QuvDiag scenario (docs/scenarios.md), recorded " << (options.sim ? "from the simulation file" : "from the driver")
             << "\n";
    scenario << "title " << options.title << "\n" << std::flush;
    const double start = now();
    double last = 0;
    // The history follows the same clock: its times are the wall time of the start plus the
    // time since.
    const auto wallStart = std::chrono::system_clock::now();
    const auto wallAt = [&](double at) {
        return wallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(at));
    };
    std::optional<history::ChangeHistory> changes;
    std::optional<history::HistoryFile> historyFile;
    if (!options.historyFile.empty()) {
        // The ring, and with it the file's bound, of the installation's HistorySize.
        changes.emplace(platform::current().settings().historySize);
        history::nameInputs(*changes, circuit);
        historyFile.emplace(options.historyFile, [](const std::string& why) {
            std::cerr << "quvdiag-cli record: the history is not kept: " << why << "\n";
        });
        changes->adopt(historyFile->start(changes->capacity()));
        changes->onEvent = [&](const history::HistoryEvent& e) { historyFile->write(e); };
    }
    // The first-out by the display's rule over every input; without an operator to acknowledge
    // it, only a read with every node ready again clears it.
    history::FirstOut firstOut;
    const auto remember = [&](double at) {
        if (!changes) return;
        try {
            const history::CircuitImage image = history::imageOf(circuit, wallAt(at));
            std::vector<int16_t> states;
            for (const history::NodeInputs& n : image.nodes) states.push_back(n.displayState);
            firstOut.read(std::move(states), image.at);
            changes->addRead(image, firstOut.fixedByLastRead() ? firstOut.nodes() : std::vector<int16_t>{});
        } catch (const std::exception& e) {
            std::cerr << "quvdiag-cli record: a read left out of the history: " << e.what() << "\n";
        }
    };
    const auto keep = [&](double at, const Collection<QuvNode>& nodes) {
        const double stepAt = std::round(at * 1000) / 1000;
        const ScenarioImage image = imageOfRead(circuit, nodes, "");
        Scenario one;
        one.addImage(stepAt, image);
        // Without its header line: the steps follow each other in one file.
        std::string text = formatScenario(one);
        text.erase(0, text.find('\n') + 1);
        scenario << text << std::flush;
        JsonWriter w;
        w.beginObject().key("at").value(stepAt).key("nodes").value(image.nodes).endObject();
        out << w.str() << "\n" << std::flush;
        last = stepAt;
    };
    if (firstResult == DiagClass::kChanged) keep(0, firstRead);
    remember(0);
    pollLoop(circuit, firstRead, options.seconds, start, sleeper, now, [&](int16_t rc, double at) {
        if (rc == DiagClass::kChanged) {
            keep(at, circuit.cNodes);
            remember(at);
        } else if (rc == DiagClass::kUnpackFailed || rc == DiagClass::kFailed) {
            scenario << "# at " << std::round(at * 1000) / 1000 << " the read failed (" << rc << ")\n" << std::flush;
        }
    });
    const double end = std::max(last, std::round((now() - start) * 1000) / 1000);
    scenario << "at " << end << " end\n" << std::flush;
    return 0;
}

int cmdRecord(const Args& args, std::ostream& out)
{
    RecordOptions options;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sim") {
            options.sim = true;
        } else if (a == "--history" && i + 1 < args.size()) {
            options.historyFile = args[++i];
        } else if (a == "--for" && i + 1 < args.size()) {
            options.seconds = forSeconds(args[++i]);
        } else if (file.empty() && !a.starts_with("--")) {
            file = a;
        } else {
            throw UsageError{"record takes [--sim] [--for SECONDS] [--history FILE] OUT, not '" + a + "'"};
        }
    }
    if (file.empty()) throw UsageError{"record needs an OUT file"};
    std::ofstream scenario(file, std::ios::binary | std::ios::trunc);
    if (!scenario) throw Failure(errPathFileAccess, "cannot write " + file);

    EventRecorder recorder;
    ToolStart start;
    if (!startToolModel("record", options.sim, recorder, start)) return 1;
    // Ctrl+C ends the recording with a complete scenario.
    const InterruptScope interruptible;
    const auto clock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const int rc = runRecord(options, *start.circuit, start.firstRead, start.firstResult, platform::realSleeper(), clock,
                             scenario, out);
    // The control shuts the driver down when it goes; in simulation none was started.
    if (!options.sim) start.circuit->DiagInit(-1);
    return rc;
}

}  // namespace quv::cli
