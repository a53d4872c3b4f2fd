/*
 * Fills a CircuitState from the circuit model, the outcome of the poll and the liveness verdict.
 * Node data comes from the circuit, the protocol bytes from the global record, so it has to run
 * after the read and before the next one changes them.
 */
#include "mqtt/circuitstateof.h"

#include "diagnosis/nodestates.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "graph/nodetext.h"
#include "graph/nodetypes.h"
#include "support/basic.h"
#include "views/errorrows.h"

namespace quv::mqtt {

namespace {

// A label as the layout shows it; a value that cannot be translated shows as configured.
std::string shownLabel(const std::string& value)
{
    // One label that fails to translate must not keep the whole state from being published.
    try {
        return graph::translatedLabel(value);
    } catch (const std::exception&) {
        return value;
    }
}

}  // namespace

CircuitState circuitStateOf(const QuvCircuit& circuit, const PollOutcome& outcome, const shell::LiveState& live,
                            const std::function<int16_t(int16_t node)>& displayState,
                            const std::function<std::array<std::string, 2>(int16_t node)>& labels)
{
    CircuitState s;
    s.readAt = outcome.wallTime;
    s.outcome = outcome.outcome;
    s.outcomeReason = outcome.reason;
    s.live = live.live;
    s.notLiveReason = shell::notLiveReasonText(live);
    std::array<int16_t, kInputStateCount> counting;
    // vbTrue marks an input as counting; used only when no displayState is given.
    counting.fill(vbTrue);
    for (int16_t nr = 1; nr <= circuit.cNodes.Count(); ++nr) {
        NodeState n;
        n.number = nr;
        const std::string type = graph::nodeTypeName(graph::typeCode(circuit.cNodes(nr)));
        n.typeName = type;
        n.displayState = displayState ? displayState(nr) : circuit.IsNodeState(nr, counting);
        const Collection<bool> inputs = circuit.GetNodeStates(nr);
        // Items count from 1, so item 7 lands in inputs[6]; inputs beyond a short list stay false.
        for (int i = 0; i < kInputStateCount && i < inputs.Count(); ++i) n.inputs[static_cast<std::size_t>(i)] = inputs(i + 1);
        // GetGlobErr gets a copy, so the loop counter cannot be changed by the call.
        int16_t globNr = nr;
        n.errorCount = circuit.GetGlobErr(globNr);
        // The configuration is asked only when no labels function is given.
        n.labels = labels ? labels(nr)
                          : std::array<std::string, 2>{shownLabel(circuit.GetConfData("Node", "label1", type)),
                                                       shownLabel(circuit.GetConfData("Node", "label2", type))};
        s.nodes.push_back(std::move(n));
    }
    const ErrProtRecord& p = QuvGlobal().ErrProt;
    s.errorProtocol.assign(p.begin(), p.end());
    for (const auto& e : views::ErrorRowTexts(circuit, "", {})) s.errors.push_back(e.value);
    // Belongs to the last changed read, so it can be older than readAt.
    s.image = circuit.lastChangedImage();
    return s;
}

}  // namespace quv::mqtt
