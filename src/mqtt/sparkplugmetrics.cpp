#include "mqtt/sparkplugmetrics.h"

#include "support/text.h"

namespace quv::mqtt {

namespace {

constexpr uint64_t kLiveAlias = 2;
constexpr uint64_t kNotLiveReasonAlias = 3;
constexpr uint64_t kFirstNodeAlias = 4;
constexpr int kNodeFields = 2 + 12;  // state, type, twelve inputs

}  // namespace

SparkplugType SparkplugMetric::type() const noexcept
{
    switch (value.index()) {
    case 0: return SparkplugType::Boolean;
    case 1: return SparkplugType::Int32;
    case 2: return SparkplugType::Int64;
    default: return SparkplugType::String;
    }
}

uint64_t nodeMetricAlias(int node, int field) noexcept
{
    return kFirstNodeAlias + static_cast<uint64_t>(kNodeFields) * static_cast<uint64_t>(node - 1) + static_cast<uint64_t>(field);
}

uint64_t sparkplugTime(std::chrono::system_clock::time_point t) noexcept
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

std::vector<SparkplugMetric> circuitMetrics(const CircuitState& state)
{
    const uint64_t at = sparkplugTime(state.readAt);
    std::vector<SparkplugMetric> metrics;
    metrics.reserve(2 + state.nodes.size() * kNodeFields);
    metrics.push_back({"live", kLiveAlias, state.live, at});
    metrics.push_back({"notLiveReason", kNotLiveReasonAlias, utf8Repaired(state.notLiveReason), at});
    for (const NodeState& n : state.nodes) {
        const std::string prefix = "nodes/" + std::to_string(n.number) + "/";
        metrics.push_back({prefix + "state", nodeMetricAlias(n.number, 0), int32_t{n.displayState}, at});
        metrics.push_back({prefix + "type", nodeMetricAlias(n.number, 1), utf8Repaired(n.typeName), at});
        // The circuit reports an input as true in its not-ready state (10 and 12: while
        // active); the metric is true where the input is ready, so that true reads as good for
        // every input alike.
        for (int k = 1; k <= 12; ++k)
            metrics.push_back({prefix + "input/" + std::to_string(k), nodeMetricAlias(n.number, 1 + k),
                               !n.inputs[static_cast<std::size_t>(k - 1)], at});
    }
    return metrics;
}

}  // namespace quv::mqtt
