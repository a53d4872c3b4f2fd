// publish [--sim] [--for SECONDS] [--sparkplug]: polls the circuit as record does and publishes
// every read to the MQTT broker of the settings' [MQTT] section (docs/mqtt.md); with --sparkplug
// also as a Sparkplug B edge node of the [Sparkplug] group (docs/sparkplug.md).
#include <chrono>
#include <iostream>
#include <memory>

#include "circuit_json.h"
#include "commands.h"
#include "history/firstout.h"
#include "mqtt/circuitstateof.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/statepublisher.h"
#ifdef QUVDIAG_WITH_SPARKPLUG
#include "mqtt/sparkplugpublisher.h"
#include "mqtt/sparkplugsettings.h"
#endif
#include "platform/platform.h"
#include "pollloop.h"
#include "shell/liveness.h"
#include "support/failure.h"
#include "support/guarded.h"
#include "support/json.h"
#include "toolstartup.h"

namespace quv::cli {

namespace {

// How long an ending publish waits for the broker to take the newest state.
constexpr std::chrono::milliseconds kSettleLimit{2000};

PollOutcome outcomeOfRead(const QuvCircuit& circuit, int16_t rc)
{
    PollOutcome o = circuit.readOutcome(rc);
    o.at = std::chrono::steady_clock::now();
    o.wallTime = std::chrono::system_clock::now();
    return o;
}

#ifdef QUVDIAG_WITH_SPARKPLUG
using SparkplugEdge = mqtt::SparkplugPublisher;

std::unique_ptr<SparkplugEdge> sparkplugEdge(const mqtt::MqttSettings& settings)
{
    return std::make_unique<SparkplugEdge>(settings, mqtt::loadSparkplugSettings(platform::current().settings().file, settings));
}

// {"sent":K,"births":B,"bdSeq":S,"connected":..,"settled":..}
void writeSparkplug(JsonWriter& w, SparkplugEdge& edge, bool settled)
{
    const mqtt::SparkplugStatus st = edge.status();
    w.key("sparkplug").beginObject()
        .key("sent").value(static_cast<int64_t>(st.messagesSent))
        .key("births").value(static_cast<int64_t>(st.births))
        .key("bdSeq");
    if (st.bdSeq) w.value(static_cast<int64_t>(*st.bdSeq));
    else w.null();
    w.key("connected").value(st.connected).key("settled").value(settled).endObject();
}
#else
// Built without libprotobuf: --sparkplug is refused before anything starts, so no edge node is
// ever made of this type.
struct SparkplugEdge {
    void publish(const mqtt::CircuitState&) noexcept {}
    bool settle(std::chrono::milliseconds) { return true; }
};

std::unique_ptr<SparkplugEdge> sparkplugEdge(const mqtt::MqttSettings&)
{
    throw Failure(errInvalidProperty, "publish: built without Sparkplug B (libprotobuf): --sparkplug is not available");
}

void writeSparkplug(JsonWriter&, SparkplugEdge&, bool) {}
#endif

}  // namespace

int cmdPublish(const Args& args, std::ostream& out)
{
    bool sim = false;
    bool sparkplug = false;
    double seconds = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sim") {
            sim = true;
        } else if (a == "--sparkplug") {
            sparkplug = true;
        } else if (a == "--for" && i + 1 < args.size()) {
            seconds = forSeconds(args[++i]);
        } else {
            throw UsageError{"publish takes [--sim] [--for SECONDS] [--sparkplug], not '" + a + "'"};
        }
    }
    const mqtt::MqttSettings settings = mqtt::loadMqttSettings(platform::current().settings().file);
    // Its settings are read before the circuit starts: a missing group ends the tool at once.
    std::unique_ptr<SparkplugEdge> edge = sparkplug ? sparkplugEdge(settings) : nullptr;

    EventRecorder recorder;
    ToolStart start;
    if (!startToolModel("publish", sim, recorder, start)) return 1;
    QuvCircuit& circuit = *start.circuit;
    // The tiles' labels come from the configuration, read for the nodes of the start as the
    // layout reads it; a configuration that is missing or incomplete leaves labels empty.
    tryStep([&] { circuit.ReadConfDat(); }, [](const Failure&) {});
    const InterruptScope interruptible;
    shell::LiveHistory history;
    history.startedAt = std::chrono::steady_clock::now();
    uint64_t reads = 0;
    // The display's rule over every input; nobody acknowledges here, so only a read with every
    // node ready clears it. The start's read is the baseline.
    history::FirstOut firstOut;
    {
        mqtt::StatePublisher publisher(settings);
        const auto publishRead = [&](int16_t rc) {
            const PollOutcome o = outcomeOfRead(circuit, rc);
            if (wasRead(o.outcome)) history.lastGoodRead = o.at;
            // A tool has no node elements with hide lists: every input counts.
            mqtt::CircuitState state = mqtt::circuitStateOf(circuit, o, shell::judgeLiveness(o, history, o.at));
            if (reads == 0 || o.outcome == PollOutcomeClass::ReadChanged) {
                std::vector<int16_t> states;
                for (const mqtt::NodeState& n : state.nodes) states.push_back(n.displayState);
                if (reads == 0) firstOut.start(std::move(states));
                else firstOut.read(std::move(states), o.wallTime);
            }
            state.firstOut = firstOut.nodes();
            publisher.publish(state);
            if (edge) edge->publish(state);
            ++reads;
        };
        publishRead(start.firstResult);
        const auto clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
        pollLoop(circuit, start.firstRead, seconds, clock(), platform::realSleeper(), clock,
                 [&](int16_t rc, double) { publishRead(rc); });
        const bool settled = publisher.settle(kSettleLimit);
        const bool edgeSettled = !edge || edge->settle(kSettleLimit);
        const mqtt::PublisherStatus st = publisher.status();
        JsonWriter w;
        w.beginObject()
            .key("reads").value(static_cast<int64_t>(reads))
            .key("sent").value(static_cast<int64_t>(st.statesSent))
            .key("connected").value(st.connected)
            .key("settled").value(settled);
        if (edge) writeSparkplug(w, *edge, edgeSettled);
        w.endObject();
        out << w.str() << "\n" << std::flush;
        if (!settled)
            std::cerr << "quvdiag-cli: publish: the broker " << settings.host << ":" << settings.port
                      << " did not take the newest state\n";
        if (!edgeSettled)
            std::cerr << "quvdiag-cli: publish: the broker " << settings.host << ":" << settings.port
                      << " did not take the Sparkplug B births and data of the newest state\n";
        // The edge node says its NDEATH before the JSON publisher its goodbye.
        edge.reset();
    }
    if (!sim) circuit.DiagInit(-1);
    return 0;
}

}  // namespace quv::cli
