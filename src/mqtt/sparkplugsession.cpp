/*
 * Keeps what one edge node must remember between messages: the bdSeq of its connection, the next
 * seq, and the device metrics last handed out. nextConnection() comes first for each connection,
 * since it advances bdSeq and makes births due. births() then sets the basis that update()
 * compares later reads with.
 */
#include "mqtt/sparkplugsession.h"

#include <algorithm>

namespace quv::mqtt {

namespace {

constexpr uint64_t kSequenceLength = 256;  // seq and bdSeq: 0 to 255

// Values and timestamps are left out on purpose. Names, aliases and types must agree position by
// position, which lets update() compare by index.
bool sameMetricSet(const std::vector<SparkplugMetric>& a, const std::vector<SparkplugMetric>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SparkplugMetric& x, const SparkplugMetric& y) {
        return x.name == y.name && x.alias == y.alias && x.type() == y.type();
    });
}

}  // namespace

SparkplugSession::SparkplugSession(std::string group, std::string node)
    : group_(std::move(group)), node_(std::move(node)), commandTopic_(sparkplugTopic(SparkplugKind::NCmd, group_, node_))
{
}

Will SparkplugSession::nextConnection(uint64_t now)
{
    // No number yet gives 0, then 1, 2 and so on; after 255, 256 % 256 is 0 again.
    bdSeq_ = bdSeq_ ? (*bdSeq_ + 1) % kSequenceLength : 0;
    born_ = false;
    // Made after the step above, so that the will carries the new bdSeq.
    const SparkplugMessage d = death(now);
    return Will{d.topic, d.payload, d.qos, false};
}

std::vector<SparkplugMetric> SparkplugSession::nodeMetrics(uint64_t now) const
{
    // bdSeq stays first, as death() takes the front metric alone.
    return {{kBdSeqMetric, std::nullopt, static_cast<int64_t>(bdSeq_.value_or(0)), now},
            {kRebirthMetric, kRebirthAlias, false, now}};
}

SparkplugMessage SparkplugSession::message(SparkplugKind kind, const std::vector<SparkplugMetric>& metrics, MetricNaming naming,
                                           uint64_t now)
{
    // Reset before the payload is built: the NBIRTH carries 0 and the DBIRTH after it 1.
    if (kind == SparkplugKind::NBirth) seq_ = 0;
    SparkplugMessage m{kind, sparkplugTopic(kind, group_, node_), sparkplugPayload(now, seq_, metrics, naming), 0};
    seq_ = (seq_ + 1) % kSequenceLength;
    return m;
}

std::vector<SparkplugMessage> SparkplugSession::births(const CircuitState& state, uint64_t now)
{
    std::vector<SparkplugMessage> out;
    out.push_back(message(SparkplugKind::NBirth, nodeMetrics(now), MetricNaming::NameAndAlias, now));
    sent_ = circuitMetrics(state);
    out.push_back(message(SparkplugKind::DBirth, sent_, MetricNaming::NameAndAlias, now));
    born_ = true;
    return out;
}

std::vector<SparkplugMessage> SparkplugSession::update(const CircuitState& state, uint64_t now)
{
    std::vector<SparkplugMetric> metrics = circuitMetrics(state);
    if (!born_ || !sameMetricSet(metrics, sent_)) return births(state, now);
    std::vector<SparkplugMetric> changed;
    for (std::size_t i = 0; i < metrics.size(); ++i)
        if (metrics[i].value != sent_[i].value) changed.push_back(metrics[i]);
    // Leaves before message() is called, so a read without changes uses up no seq.
    if (changed.empty()) return {};
    // The full set is kept, not just the changes, so that the next read is compared with every
    // current value.
    sent_ = std::move(metrics);
    return {message(SparkplugKind::DData, changed, MetricNaming::AliasOnly, now)};
}

// Reads seq_ nowhere and changes nothing, so a death can be built at any time without disturbing
// the count.
SparkplugMessage SparkplugSession::death(uint64_t now) const
{
    return {SparkplugKind::NDeath, sparkplugTopic(SparkplugKind::NDeath, group_, node_),
            sparkplugPayload(now, std::nullopt, {nodeMetrics(now).front()}, MetricNaming::NameAndAlias), 1};
}

}  // namespace quv::mqtt
