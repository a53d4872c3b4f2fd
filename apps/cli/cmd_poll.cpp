// poll [--sim] [--count N]: builds the circuit model as the control's start-up does and reads it
// N times, one JSON line per read.
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "circuit_json.h"
#include "toolstartup.h"
#include "commands.h"
#include "diagnosis/circuitstartup.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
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

    // The control's start-up of the model; the recorder hears construction too.
    EventRecorder recorder;
    ToolStart start;
    if (!startToolModel("poll", sim, recorder, start)) return 1;
    QuvCircuit* circuit = start.circuit.get();

    // The first read is the start-up's; later reads are adopted when they report a change, as
    // the refresh does.
    Collection<QuvNode> data = start.firstRead;
    printRead(out, start.firstResult, *circuit, recorder, data);
    recorder.events.clear();
    for (int16_t read = 2; read <= count; ++read) {
        const int16_t rc = circuit->DiagRead(data);
        if (rc == DiagClass::kChanged) circuit->cNodes = data;
        printRead(out, rc, *circuit, recorder, data);
        recorder.events.clear();
    }
    // The control shuts the driver down when it goes; in simulation none was started.
    if (!sim) circuit->DiagInit(-1);
    return 0;
}

}  // namespace quv::cli
