#pragma once
// The states and statuses a cell publishes, made for the historian's tests: a payload as the
// publisher writes it (mqtt/statepayload.h) with the first-out nodes added, and the events the
// historian is expected to make of them.
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "historian/storedevent.h"
#include "mqtt/statepayload.h"

namespace quv::test {

// A moment of the tests: milliseconds after 2026-12-26T09:00:00.000Z.
inline std::chrono::system_clock::time_point at(int64_t ms)
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1798275600000LL + ms));
}

struct CellState {
    std::string cell = "hall1-cell1";
    int64_t atMs = 0;
    int nodes = 4;
    std::vector<std::pair<int, int>> notReady = {};  // (node, input): that input is not ready
    std::vector<int16_t> firstOut = {};
    bool live = true;
    uint8_t protocol = 0;
};

// A node with an input not ready shows not ready (1), else ready (0).
inline std::string payloadOf(const CellState& c)
{
    mqtt::CircuitState s;
    s.readAt = at(c.atMs);
    s.outcome = PollOutcomeClass::ReadChanged;
    s.live = c.live;
    s.notLiveReason = c.live ? "" : "no poll for 3 s";
    for (int n = 1; n <= c.nodes; ++n) {
        mqtt::NodeState node;
        node.number = static_cast<int16_t>(n);
        node.typeName = "DOOR1";
        for (const auto& [k, input] : c.notReady)
            if (k == n) {
                node.inputs[static_cast<std::size_t>(input - 1)] = true;
                node.displayState = 1;
            }
        s.nodes.push_back(node);
    }
    s.errorProtocol = {c.protocol, 0, 0, 0, 0, 0, 0};
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(mqtt::statePayload(c.cell, s));
    j["firstOut"] = c.firstOut;
    return j.dump();
}

inline std::string stateTopic(const std::string& cell) { return "quvdiag/" + cell + "/state"; }
inline std::string statusTopic(const std::string& cell) { return "quvdiag/" + cell + "/status"; }

// An event as the historian stores it (no input text).
inline historian::StoredEvent stored(const std::string& cell, int64_t atMs, int16_t node, int16_t input, int16_t oldValue,
                                     int16_t newValue, int16_t state, bool firstOut = false)
{
    return {cell, {at(atMs), node, input, {}, oldValue, newValue, state, firstOut}};
}

}  // namespace quv::test
