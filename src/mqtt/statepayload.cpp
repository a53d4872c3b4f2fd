/*
 * Turns a circuit state into the JSON text and the topics of a cell, and tells whether two states
 * read the same. The comparison and the payload are independent: a field added to one does not
 * reach the other by itself.
 */
#include "mqtt/statepayload.h"

#include <nlohmann/json.hpp>

#include "history/historycsv.h"

namespace quv::mqtt {

bool sameReading(const CircuitState& a, const CircuitState& b)
{
    // A changed read followed by an unchanged one shows the same cell: both are good reads.
    const bool sameOutcome = (wasRead(a.outcome) && wasRead(b.outcome)) ||
                             (a.outcome == b.outcome && a.outcomeReason == b.outcomeReason);
    // The time of the read is not compared, so a later read of an unchanged cell still counts as
    // the same. The outcome's reason matters only when at least one of the two was not read.
    return sameOutcome && a.live == b.live &&
           a.notLiveReason == b.notLiveReason && a.nodes == b.nodes && a.errorProtocol == b.errorProtocol &&
           a.errors == b.errors && a.image == b.image && a.firstOut == b.firstOut;
}

std::string statePayload(const std::string& cell, const CircuitState& state)
{
    // ordered_json keeps the keys in the order written here, where plain json would sort them.
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    for (const NodeState& n : state.nodes) {
        nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
        // The inputs go out as the circuit reports them, true for not ready; circuitMetrics()
        // inverts them for Sparkplug, so the two outputs show opposite values.
        for (bool b : n.inputs) inputs.push_back(b);
        nodes.push_back({{"number", n.number},
                         {"type", n.typeName},
                         {"state", n.displayState},
                         {"inputs", inputs},
                         {"errors", n.errorCount},
                         {"labels", nlohmann::ordered_json::array({n.labels[0], n.labels[1]})}});
    }
    nlohmann::ordered_json protocol = nlohmann::ordered_json::array();
    // Each byte becomes a number in the array: 0x41 is sent as 65.
    for (uint8_t b : state.errorProtocol) protocol.push_back(b);
    nlohmann::ordered_json j = {
        {"schema", kStateSchema},
        {"cell", cell},
        {"time", history::isoTime(state.readAt)},
        {"outcome",
         {{"class", static_cast<int>(state.outcome)},
          {"name", std::string(outcomeName(state.outcome))},
          {"reason", state.outcomeReason}}},
        {"live", state.live},
        {"notLiveReason", state.notLiveReason},
        {"nodeCount", state.nodes.size()},
        {"nodes", nodes},
        {"errorProtocol", protocol},
        {"errors", state.errors},
        {"image", state.image},
        {"firstOut", state.firstOut},
    };
    // Texts come from files of the installation: a byte that is no UTF-8 is replaced rather
    // than failing the publish.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The cell goes in as it stands, so it must be a single topic level: a '/' in it would add
// another.
std::string stateTopic(const std::string& cell) { return "quvdiag/" + cell + "/state"; }
std::string statusTopic(const std::string& cell) { return "quvdiag/" + cell + "/status"; }

}  // namespace quv::mqtt
