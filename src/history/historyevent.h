#pragma once
// One change the history keeps: what changed in a read, on which node and input, from what to
// what, when the read was made, and whether that read made the node first-out.
#include <chrono>
#include <cstdint>
#include <string>

namespace quv::history {

// Node number of the events that concern the whole circuit.
inline constexpr int16_t kCircuit = 0;
// Input numbers of the circuit's events (inputs of a node are 1 to 12).
inline constexpr int16_t kInputProtocol = -1;  // old and new: the error code of the protocol
inline constexpr int16_t kInputLive = -2;      // old and new: 1 live, 0 not live

struct HistoryEvent {
    std::chrono::system_clock::time_point at;  // the time of the read, to the millisecond
    int16_t node = kCircuit;
    int16_t input = 0;
    std::string inputText;  // the input's name in the display's language
    int16_t oldValue = 0;   // inputs: 1 not ready (states 10 and 12: active), 0 otherwise
    int16_t newValue = 0;
    int16_t state = 0;      // the node's display state after the read; 0 for circuit events
    bool firstOut = false;  // the read made the node first-out (history/firstout.h)

    bool operator==(const HistoryEvent&) const = default;
};

}  // namespace quv::history
