// poll [--sim] [--count N]: builds the circuit model as the control's start-up does and reads it
// N times, one JSON line per read.
#include <iostream>
#include <memory>

#include "circuit_json.h"
#include "commands.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "diagnosis/simulationfile.h"
#include "platform/logger.h"
#include "support/basic.h"
#include "support/failure.h"
#include "support/guarded.h"
#include "support/json.h"

namespace quv::cli {

namespace {

void printRead(std::ostream& out, int16_t rc, const QuvCircuit& circuit, const EventRecorder& recorder,
               const Collection<QuvNode>& nodes)
{
    JsonWriter w;
    w.beginObject();
    w.key("rc").value(rc);
    w.key("iInitOk").value(circuit.iInitOk);
    w.key("iExistNode").value(circuit.iExistNode);
    w.key("iOpModeHDW").value(circuit.iOpModeHDW);
    writeErrProt(w);
    w.key("events").beginArray();
    for (const auto& [errNo, index] : recorder.events) w.beginArray().value(errNo).value(index).endArray();
    w.endArray();
    w.key("nodes").beginArray();
    for (const auto& e : nodes) {
        w.beginObject();
        writeRecordFields(w, e.value.lDiagData);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    out << w.str() << "\n" << std::flush;
}

}  // namespace

int cmdPoll(const Args& args, std::ostream& out)
{
    bool sim = false;
    int16_t count = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sim") sim = true;
        else if (args[i] == "--count" && i + 1 < args.size()) count = integerOption("--count", args[++i], 1);
        else throw UsageError{"poll takes [--sim] [--count N], not '" + args[i] + "'"};
    }

    // As the control's start-up: the flags first, logging when the log file exists.
    QuvGlobal().bSimData = sim;
    if (cLogger::logFileExists()) QuvGlobal().bLogOn = true;

    EventRecorder recorder;
    std::unique_ptr<QuvCircuit> circuit;
    try {
        circuit = std::make_unique<QuvCircuit>(CircuitServices{}, &recorder);
    } catch (const std::exception& e) {
        const Failure f = asFailure(e);
        std::cerr << "quvdiag-cli: poll: the circuit model could not be built: " << f.description() << " (" << f.number()
                  << ")\n";
        return 1;
    }
    circuit->setListener(&recorder);
    if (sim) {
        circuit->iInitOk = 0;
        tryStep([&] { circuit->iExistNode = CByte(GetSimNodeCount()); },
                [](const Failure& f) { std::cerr << "quvdiag-cli: poll: simulation node count: " << f.description() << "\n"; });
    }
    circuit->SetDataType(sim);

    // The first read fills a fresh collection that becomes the records when start-up succeeded
    // and found nodes; later reads are adopted when they report a change, as the refresh does.
    Collection<QuvNode> data;
    for (int16_t read = 1; read <= count; ++read) {
        const int16_t rc = circuit->DiagRead(data);
        const bool adopt = read == 1 ? circuit->iInitOk == 0 && !data.empty() : rc == DiagClass::kChanged;
        if (adopt) circuit->cNodes = data;
        printRead(out, rc, *circuit, recorder, data);
        recorder.events.clear();
    }
    // The control shuts the driver down when it goes; in simulation none was started.
    if (!sim) circuit->DiagInit(-1);
    return 0;
}

}  // namespace quv::cli
