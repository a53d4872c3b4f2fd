// eval IMAGE [options]: evaluates a driver image in the simulation-file layout with the node
// state rules, every state counting unless --hide names a hide list.
#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "circuit_json.h"
#include "commands.h"
#include "diagnosis/circuitstartup.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/nodestates.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "elements/hidelist.h"
#include "support/basic.h"
#include "support/guarded.h"
#include "support/json.h"
#include "views/errorrows.h"

namespace quv::cli {

int cmdEval(const Args& args, std::ostream& out)
{
    std::string image;
    std::optional<std::string> hide;
    std::map<std::string, int16_t> options = {
        {"--customer", 0}, {"--opmode-hdw", 0}, {"--opmode", 0}, {"--marked", 1}, {"--init-ok", 0},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto it = options.find(args[i]);
        if (it != options.end()) {
            if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
            const std::string& name = args[i++];
            it->second = integerOption(name, args[i]);
        } else if (args[i] == "--hide") {
            if (i + 1 >= args.size()) throw UsageError{"--hide needs a hide list"};
            hide = args[++i];
        } else if (image.empty() && !args[i].starts_with("--")) {
            image = args[i];
        } else {
            throw UsageError{"eval takes IMAGE [--customer N] [--opmode-hdw N] [--opmode N] [--marked N] [--init-ok N] [--hide LIST], not '" +
                             args[i] + "'"};
        }
    }
    if (image.empty()) throw UsageError{"eval needs an IMAGE file"};

    // The control's start-up of the model in simulation, over the image. Only the node count
    // may fail: the read that follows tells whether the image can be used.
    CircuitServices services;
    services.simulationFile = image;
    std::unique_ptr<QuvCircuit> model;
    CircuitStartup startup(model, services, true, [](CircuitStartup::Step s, const std::function<void()>& f) {
        if (s == CircuitStartup::Step::CountSimulationNodes) return tryStep(f, [](const Failure&) {});
        f();
        return true;
    });
    const std::optional<bool> started = startup.begin(nullptr);
    // The model is new, so its first read counts as changed when the file can be read at all.
    const int16_t rc = startup.firstResult();
    if (rc != DiagClass::kChanged) {
        std::cerr << "quvdiag-cli: eval: " << image << " is missing or not a driver image (read result " << rc << ")\n";
        return 1;
    }
    if (started.value_or(false)) startup.finish();
    QuvCircuit& circuit = *model;
    circuit.setCustomerForTools(options["--customer"]);
    circuit.iOpModeHDW = options["--opmode-hdw"];
    circuit.iOPMode = options["--opmode"];
    circuit.iMarkedNode = options["--marked"];
    circuit.iInitOk = options["--init-ok"];

    std::array<int16_t, kInputStateCount> counting;
    counting.fill(vbTrue);
    if (hide) {
        // Read as a node element reads its configured hide list.
        const elements::NodeEntryFlags flags = elements::parseHideList(*hide);
        std::copy(flags.begin(), flags.end(), counting.begin());
    }

    JsonWriter w;
    w.beginObject();
    w.key("GetComErr").value(circuit.GetComErr());
    if (hide) {
        w.key("iNodeEntry").beginArray();
        for (const int16_t f : counting) w.value(f);
        w.endArray();
    }
    writeErrProt(w);
    w.key("nodes").beginArray();
    for (int16_t nr = 1; nr <= circuit.cNodes.Count(); ++nr) {
        w.beginObject();
        writeRecordFields(w, circuit.cNodes(nr).lDiagData);
        w.key("states").beginArray();
        for (const auto& s : circuit.GetNodeStates(nr)) w.value(s.value);
        w.endArray();
        w.key("IsNodeState").value(circuit.IsNodeState(nr, counting));
        int16_t globNr = nr;
        w.key("GetGlobErr").value(circuit.GetGlobErr(globNr));
        w.endObject();
    }
    w.endArray();
    // What the error view's rows below the heading show for this image.
    int16_t marked = -1;
    const auto pending = static_cast<int16_t>(circuit.GetComErr() + circuit.GetGlobErr(marked));
    w.key("errorRows").beginArray();
    for (const auto& row : views::ErrorGridRows(pending, views::ErrorRowTexts(circuit, "", {}))) w.value(row);
    w.endArray();
    w.endObject();
    out << w.str() << "\n";
    return 0;
}

}  // namespace quv::cli
