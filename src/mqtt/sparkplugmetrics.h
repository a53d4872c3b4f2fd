#pragma once
// The cell's state as Sparkplug B metrics: what the edge node's births name and its data
// messages change. The metrics and their aliases follow from the state alone, so a host that
// met the cell before finds every metric under the alias it knew.
//
//   edge node (NBIRTH)   bdSeq (Int64, no alias), Node Control/Rebirth (Boolean, alias 1)
//   device circuit       live (Boolean, 2), notLiveReason (String, 3), and for each node N from 1:
//   (DBIRTH, DDATA)        nodes/N/state (Int32: the display state its tile shows)  alias 4 + 14 (N - 1)
//                          nodes/N/type (String)                                  + 1
//                          nodes/N/input/K (Boolean, K = 1 to 12: true = ready)   + 1 + K
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mqtt/circuitstate.h"

namespace quv::mqtt {

inline constexpr const char* kBdSeqMetric = "bdSeq";
inline constexpr const char* kRebirthMetric = "Node Control/Rebirth";
inline constexpr uint64_t kRebirthAlias = 1;
inline constexpr const char* kCircuitDevice = "circuit";

// The Sparkplug B datatypes the cell uses, by their numbers in the payload.
enum class SparkplugType : uint32_t {
    Int32 = 3,
    Int64 = 4,
    Boolean = 11,
    String = 12,
};

// bool: Boolean, int32_t: Int32, int64_t: Int64, std::string: String (UTF-8).
using SparkplugValue = std::variant<bool, int32_t, int64_t, std::string>;

struct SparkplugMetric {
    std::string name;
    std::optional<uint64_t> alias;  // none for bdSeq, which an NDEATH names
    SparkplugValue value;
    uint64_t timestamp = 0;         // when the value was read, ms since the epoch

    SparkplugType type() const noexcept;
    bool operator==(const SparkplugMetric&) const = default;
};

// The device's metrics for state, in birth order, each stamped with the time of the read. Texts
// that are not UTF-8 (from files of the installation) have the offending bytes replaced by U+FFFD.
std::vector<SparkplugMetric> circuitMetrics(const CircuitState& state);

// The alias of node's metric: field 0 its state, 1 its type, 1 + K its input K.
uint64_t nodeMetricAlias(int node, int field) noexcept;

// Milliseconds since the epoch (UTC), as every Sparkplug timestamp counts.
uint64_t sparkplugTime(std::chrono::system_clock::time_point t) noexcept;

}  // namespace quv::mqtt
