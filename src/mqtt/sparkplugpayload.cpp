/*
 * Builds the topics and the protobuf payloads a Sparkplug edge node sends, and reads the commands
 * sent to it. Topic and payload are made apart: the topic follows from the kind of message and the
 * two ids, the payload from the metrics, the naming and an optional seq. In the other direction a
 * received payload is parsed and searched for one request, a rebirth. No state is kept between
 * calls, so the order and count of messages are the caller's business.
 */
#include "mqtt/sparkplugpayload.h"

#include <type_traits>

#include "sparkplug.pb.h"

namespace quv::mqtt {

namespace {

const char* kindName(SparkplugKind kind)
{
    switch (kind) {
    case SparkplugKind::NBirth: return "NBIRTH";
    case SparkplugKind::NDeath: return "NDEATH";
    case SparkplugKind::DBirth: return "DBIRTH";
    case SparkplugKind::DData: return "DDATA";
    case SparkplugKind::NCmd: return "NCMD";
    }
    // Reached only by a value outside the enumerators.
    return "NCMD";
}

// Births and data of the device carry a device level in their topic; the other kinds end at the
// edge node.
bool ofDevice(SparkplugKind kind) { return kind == SparkplugKind::DBirth || kind == SparkplugKind::DData; }

// Signed integers travel as their two's complement in the unsigned fields.
void setValue(spb::Payload::Metric& m, const SparkplugValue& value)
{
    // The variant's alternative picks the field, in step with SparkplugMetric::type(): an int32_t
    // of -1 goes out as int_value 4294967295 with datatype 3, and a host casts it back.
    std::visit(
        [&m](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) m.set_boolean_value(v);
            else if constexpr (std::is_same_v<T, int32_t>) m.set_int_value(static_cast<uint32_t>(v));
            else if constexpr (std::is_same_v<T, int64_t>) m.set_long_value(static_cast<uint64_t>(v));
            else m.set_string_value(v);
        },
        value);
}

}  // namespace

std::string sparkplugTopic(SparkplugKind kind, const std::string& group, const std::string& node)
{
    std::string topic = "spBv1.0/" + group + "/" + kindName(kind) + "/" + node;
    if (ofDevice(kind)) topic += std::string("/") + kCircuitDevice;
    return topic;
}

std::string sparkplugPayload(uint64_t timestamp, std::optional<uint64_t> seq, const std::vector<SparkplugMetric>& metrics,
                             MetricNaming naming)
{
    spb::Payload p;
    p.set_timestamp(timestamp);
    // The test is on the optional, not on the number, so that the seq 0 of an NBIRTH is written
    // too.
    if (seq) p.set_seq(*seq);
    for (const SparkplugMetric& metric : metrics) {
        spb::Payload::Metric& m = *p.add_metrics();
        if (naming == MetricNaming::NameAndAlias || !metric.alias) m.set_name(metric.name);
        if (metric.alias) m.set_alias(*metric.alias);
        m.set_timestamp(metric.timestamp);
        m.set_datatype(static_cast<uint32_t>(metric.type()));
        setValue(m, metric.value);
    }
    return p.SerializeAsString();
}

bool asksForRebirth(std::string_view payload, std::string& why) noexcept
{
    try {
        // Checked before parsing, which also keeps the size within the int that ParseFromArray
        // takes.
        if (payload.size() > kSparkplugCommandLimit) {
            why = "the payload has " + std::to_string(payload.size()) + " bytes, more than " +
                  std::to_string(kSparkplugCommandLimit);
            return false;
        }
        spb::Payload p;
        if (!p.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
            why = "not a Sparkplug B payload";
            return false;
        }
        for (const auto& m : p.metrics()) {
            // The alias counts only where no name is given: a metric with another name and alias 1
            // is no rebirth.
            const bool rebirth = (m.has_name() && m.name() == kRebirthMetric) || (!m.has_name() && m.has_alias() && m.alias() == kRebirthAlias);
            // A missing datatype is accepted, a different one is not. The value itself must still
            // sit in the Boolean field, so an int_value of 1 asks for nothing.
            const bool boolean = !m.has_datatype() || m.datatype() == static_cast<uint32_t>(SparkplugType::Boolean);
            if (rebirth && boolean && m.value_case() == spb::Payload::Metric::kBooleanValue && m.boolean_value()) return true;
        }
        // Also the end for a payload without metrics and for a rebirth metric that is false.
        why = "it asks for nothing the cell does (only " + std::string(kRebirthMetric) + " = true)";
        return false;
    } catch (...) {
        why = "out of memory";
        return false;
    }
}

}  // namespace quv::mqtt
