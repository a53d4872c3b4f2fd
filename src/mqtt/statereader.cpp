#include "mqtt/statereader.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "history/historycsv.h"
#include "mqtt/statepayload.h"

namespace quv::mqtt {

namespace {

using nlohmann::json;

constexpr int kMaxNodes = 32;
constexpr int kInputs = 12;
constexpr int kLastOutcomeClass = static_cast<int>(PollOutcomeClass::PollingHalted);

// Thrown inside the reader only, to give up with why; never leaves readStatePayload.
struct Refused {
    std::string why;
};

[[noreturn]] void refuse(std::string why) { throw Refused{std::move(why)}; }

const json& field(const json& object, const char* name, const std::string& where)
{
    const auto it = object.find(name);
    if (it == object.end()) refuse(where + name + " is missing");
    return *it;
}

int64_t integerIn(const json& v, int64_t lo, int64_t hi, const std::string& what)
{
    // An unsigned value above the signed range is out of every range asked for here.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(hi)) refuse(what + " is out of range");
        return static_cast<int64_t>(v.get<uint64_t>());
    }
    if (!v.is_number_integer()) refuse(what + " is not an integer");
    const int64_t n = v.get<int64_t>();
    if (n < lo || n > hi) refuse(what + " is out of range");
    return n;
}

int64_t integerField(const json& object, const char* name, int64_t lo, int64_t hi, const std::string& where = {})
{
    return integerIn(field(object, name, where), lo, hi, where + name);
}

std::string stringField(const json& object, const char* name, const std::string& where = {})
{
    const json& v = field(object, name, where);
    if (!v.is_string()) refuse(where + name + " is not a string");
    return v.get<std::string>();
}

bool boolField(const json& object, const char* name, const std::string& where = {})
{
    const json& v = field(object, name, where);
    if (!v.is_boolean()) refuse(where + name + " is not a boolean");
    return v.get<bool>();
}

const json& arrayField(const json& object, const char* name, const std::string& where = {})
{
    const json& v = field(object, name, where);
    if (!v.is_array()) refuse(where + name + " is not an array");
    return v;
}

// Exactly the form the publisher writes: 2026-12-26T09:12:03.250Z.
std::chrono::system_clock::time_point isoTimeField(const json& object)
{
    const std::string text = stringField(object, "time");
    static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddZ";
    bool formed = text.size() == kForm.size();
    for (std::size_t i = 0; formed && i < text.size(); ++i)
        formed = kForm[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == kForm[i];
    const auto t = formed ? history::parseIsoTime(text) : std::nullopt;
    if (!t) refuse("time is not an ISO 8601 UTC time with milliseconds");
    return *t;
}

NodeState nodeOf(const json& n, std::size_t index)
{
    const std::string where = "nodes[" + std::to_string(index) + "].";
    if (!n.is_object()) refuse("nodes[" + std::to_string(index) + "] is not an object");
    NodeState s;
    s.number = static_cast<int16_t>(integerField(n, "number", 1, kMaxNodes, where));
    if (static_cast<std::size_t>(s.number) != index + 1) refuse(where + "number is not the node's position");
    s.typeName = stringField(n, "type", where);
    s.displayState = static_cast<int16_t>(integerField(n, "state", -1, 3, where));
    const json& inputs = arrayField(n, "inputs", where);
    if (inputs.size() != kInputs) refuse(where + "inputs does not hold 12 values");
    for (std::size_t i = 0; i < kInputs; ++i) {
        if (!inputs[i].is_boolean()) refuse(where + "inputs holds a value that is not a boolean");
        s.inputs[i] = inputs[i].get<bool>();
    }
    s.errorCount = static_cast<int16_t>(integerField(n, "errors", 0, std::numeric_limits<int16_t>::max(), where));
    if (const auto it = n.find("labels"); it != n.end()) {
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_string() || !(*it)[1].is_string())
            refuse(where + "labels is not an array of two strings");
        s.labels = {(*it)[0].get<std::string>(), (*it)[1].get<std::string>()};
    }
    return s;
}

ReceivedState stateOf(const json& j, std::string_view topicCell)
{
    if (!j.is_object()) refuse("the payload is not a JSON object");
    const json& schema = field(j, "schema", {});
    if (!schema.is_number_integer()) refuse("schema is not an integer");
    if (schema.is_number_unsigned() ? schema.get<uint64_t>() > kStateSchema : schema.get<int64_t>() > kStateSchema)
        refuse("schema " + schema.dump() + " is newer than " + std::to_string(kStateSchema) + ": not read");
    if (schema.get<int64_t>() != kStateSchema) refuse("schema " + schema.dump() + " is not " + std::to_string(kStateSchema));

    ReceivedState r;
    r.cell = stringField(j, "cell");
    if (r.cell != topicCell) refuse("the cell " + json(r.cell).dump(-1, ' ', false, json::error_handler_t::replace) +
                                    " is not the topic's");
    CircuitState& s = r.state;
    s.readAt = isoTimeField(j);
    const json& outcome = field(j, "outcome", {});
    if (!outcome.is_object()) refuse("outcome is not an object");
    s.outcome = static_cast<PollOutcomeClass>(integerField(outcome, "class", 0, kLastOutcomeClass, "outcome."));
    if (stringField(outcome, "name", "outcome.") != outcomeName(s.outcome)) refuse("outcome.name does not match its class");
    s.outcomeReason = stringField(outcome, "reason", "outcome.");
    s.live = boolField(j, "live");
    s.notLiveReason = stringField(j, "notLiveReason");

    const int64_t count = integerField(j, "nodeCount", 0, kMaxNodes);
    const json& nodes = arrayField(j, "nodes");
    if (nodes.size() != static_cast<std::size_t>(count)) refuse("nodeCount is not the number of nodes");
    for (std::size_t i = 0; i < nodes.size(); ++i) s.nodes.push_back(nodeOf(nodes[i], i));

    const json& protocol = arrayField(j, "errorProtocol");
    if (protocol.size() > kStateImageLimit) refuse("errorProtocol holds too many values");
    for (const json& b : protocol) s.errorProtocol.push_back(static_cast<uint8_t>(integerIn(b, 0, 255, "errorProtocol")));
    for (const json& e : arrayField(j, "errors")) {
        if (!e.is_string()) refuse("errors holds a value that is not a string");
        s.errors.push_back(e.get<std::string>());
    }
    if (const auto it = j.find("image"); it != j.end()) {
        if (!it->is_array()) refuse("image is not an array");
        if (it->size() > kStateImageLimit) refuse("image holds more than 256 values");
        for (const json& v : *it)
            s.image.push_back(static_cast<int32_t>(
                integerIn(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "image")));
    }
    if (const auto it = j.find("firstOut"); it != j.end()) {
        if (!it->is_array()) refuse("firstOut is not an array");
        for (const json& v : *it) {
            const auto node = static_cast<int16_t>(integerIn(v, 1, count, "firstOut"));
            if (!s.firstOut.empty() && node <= s.firstOut.back()) refuse("firstOut is not ascending");
            s.firstOut.push_back(node);
        }
    }
    return r;
}

}  // namespace

std::optional<ReceivedState> readStatePayload(std::string_view payload, std::string_view topicCell, std::string& why)
{
    why.clear();
    try {
        if (payload.size() > kStatePayloadLimit)
            refuse("the payload has " + std::to_string(payload.size()) + " bytes, more than " +
                   std::to_string(kStatePayloadLimit));
        const json j = json::parse(payload.begin(), payload.end(), nullptr, false);
        if (j.is_discarded()) refuse("the payload is not JSON");
        return stateOf(j, topicCell);
    } catch (const Refused& r) {
        why = r.why;
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    } catch (const std::exception& e) {
        why = std::string("the payload cannot be read: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace quv::mqtt
