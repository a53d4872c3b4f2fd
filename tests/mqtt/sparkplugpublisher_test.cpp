// The Sparkplug B publisher against a real broker on 127.0.0.1 (skipped without mosquitto): the
// births, data of the changed metrics, a rebirth on NCMD, the NDEATH of a goodbye and of a
// connection that was taken over, and the next connection's bdSeq.
#include <mosquitto.h>

#include <algorithm>

#include "common/broker.h"
#include "common/mqtt_clients.h"
#include "common/quvtest.h"
#include "mqtt/sparkplugmetrics.h"
#include "mqtt/sparkplugpublisher.h"
#include "sparkplug.pb.h"

namespace quv::mqtt {
namespace {

using namespace std::chrono_literals;
using quv::test::eventually;
using quv::test::HeardMessage;
using quv::test::TestSubscriber;

constexpr SparkplugTiming kQuickRetries{50ms, 200ms, 10'000ms};

CircuitState oneNode(bool estop)
{
    CircuitState s;
    s.readAt = std::chrono::system_clock::now();
    s.outcome = PollOutcomeClass::ReadChanged;
    s.live = true;
    NodeState n;
    n.number = 1;
    n.typeName = "PWR";
    n.displayState = estop ? 1 : 0;
    n.inputs[6] = estop;
    s.nodes = {n};
    return s;
}

spb::Payload decoded(const HeardMessage& m)
{
    spb::Payload p;
    EXPECT_TRUE(p.ParseFromString(m.payload)) << m.topic;
    return p;
}

int64_t bdSeqOf(const HeardMessage& m)
{
    const spb::Payload p = decoded(m);
    for (const auto& metric : p.metrics())
        if (metric.name() == "bdSeq") return static_cast<int64_t>(metric.long_value());
    return -1;
}

// The third level of spBv1.0/GROUP/KIND/NODE[/DEVICE].
std::string kindOf(const HeardMessage& m)
{
    const auto first = m.topic.find('/', m.topic.find('/') + 1) + 1;
    return m.topic.substr(first, m.topic.find('/', first) - first);
}

std::string rebirthCommand()
{
    spb::Payload p;
    p.set_timestamp(1);
    auto& m = *p.add_metrics();
    m.set_name("Node Control/Rebirth");
    m.set_datatype(11);
    m.set_boolean_value(true);
    return p.SerializeAsString();
}

class SparkplugPublisherTest : public ::testing::Test, protected quv::test::BrokerFixture {
protected:
    void SetUp() override
    {
        if (!startBroker()) return;
        subscriber = std::make_unique<TestSubscriber>(port, "spBv1.0/#");
        // Nothing of Sparkplug is retained: the subscriber must be there before the births.
        ASSERT_TRUE(subscriber->waitSubscribed());
    }

    std::unique_ptr<SparkplugPublisher> publisher()
    {
        return std::make_unique<SparkplugPublisher>(quv::test::clientSettings(port, "cell5"),
                                                    SparkplugSettings{"hall2", "quvdiag-test-spb-" + std::to_string(::getpid())},
                                                    kQuickRetries, log.sink());
    }
    // What the edge node sent so far, in order: the subscriber hears the tests' commands too.
    std::vector<HeardMessage> fromEdge() const
    {
        std::vector<HeardMessage> out;
        for (auto& m : subscriber->heard())
            if (kindOf(m) != "NCMD") out.push_back(m);
        return out;
    }
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        for (const auto& m : fromEdge()) out.push_back(kindOf(m));
        return out;
    }
    bool heardCount(std::size_t n) const
    {
        return eventually([&] { return fromEdge().size() >= n; }, 8000ms);
    }

    std::unique_ptr<TestSubscriber> subscriber;
    quv::test::LogLines log;
};

TEST_F(SparkplugPublisherTest, BirthsDataOfWhatChangedARebirthOnNcmdAndTheNDeathOfTheGoodbye)
{
    auto edge = publisher();
    edge->publish(oneNode(false));
    ASSERT_TRUE(heardCount(2)) << log.all();
    EXPECT_TRUE(edge->settle(4000ms));
    // An unchanged read sends nothing; a changed one its changed metrics.
    CircuitState same = oneNode(false);
    same.readAt += 1s;
    edge->publish(same);
    edge->publish(oneNode(true));
    ASSERT_TRUE(heardCount(3));
    ASSERT_TRUE(quv::test::publishRaw(port, "spBv1.0/hall2/NCMD/cell5", rebirthCommand()));
    ASSERT_TRUE(heardCount(5));
    ASSERT_TRUE(eventually([&] { return edge->status().rebirthsAsked == 1; }));
    EXPECT_TRUE(log.contains("Sparkplug B: a rebirth was asked for on spBv1.0/hall2/NCMD/cell5")) << log.all();
    const SparkplugStatus st = edge->status();
    EXPECT_EQ(st.messagesSent, 5u);
    EXPECT_EQ(st.births, 2u);
    EXPECT_EQ(st.bdSeq, 0u);
    edge.reset();
    ASSERT_TRUE(heardCount(6));

    const std::vector<HeardMessage> heard = fromEdge();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"NBIRTH", "DBIRTH", "DDATA", "NBIRTH", "DBIRTH", "NDEATH"}));
    const std::vector<uint64_t> seqs = {decoded(heard[0]).seq(), decoded(heard[1]).seq(), decoded(heard[2]).seq(),
                                        decoded(heard[3]).seq(), decoded(heard[4]).seq()};
    EXPECT_EQ(seqs, (std::vector<uint64_t>{0, 1, 2, 0, 1}));
    EXPECT_FALSE(decoded(heard[5]).has_seq());
    EXPECT_EQ(bdSeqOf(heard[0]), 0);
    EXPECT_EQ(bdSeqOf(heard[3]), 0);
    EXPECT_EQ(bdSeqOf(heard[5]), 0);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(heard[i].qos, 0) << heard[i].topic;
    EXPECT_EQ(heard[5].qos, 1);
    for (const auto& m : heard) EXPECT_FALSE(m.retained) << m.topic;

    const spb::Payload data = decoded(heard[2]);
    ASSERT_EQ(data.metrics_size(), 2);  // the node's state and its input 7 changed, nothing else
    EXPECT_EQ(data.metrics(0).alias(), nodeMetricAlias(1, 0));
    EXPECT_EQ(data.metrics(0).int_value(), 1u);
    EXPECT_EQ(data.metrics(1).alias(), nodeMetricAlias(1, 1 + 7));
    EXPECT_FALSE(data.metrics(1).boolean_value());
    // The rebirth tells the newest read.
    const spb::Payload reborn = decoded(heard[4]);
    const auto state = std::find_if(reborn.metrics().begin(), reborn.metrics().end(),
                                    [](const auto& m) { return m.name() == "nodes/1/state"; });
    ASSERT_NE(state, reborn.metrics().end());
    EXPECT_EQ(state->int_value(), 1u);
}

// Another client that takes the client id over ends the connection without a goodbye: the
// broker publishes that connection's NDEATH, and the next connection has the next bdSeq.
TEST_F(SparkplugPublisherTest, AConnectionTakenOverDiesWithItsBdSeqAndTheNextIsBornWithTheNext)
{
    auto edge = publisher();
    edge->publish(oneNode(false));
    ASSERT_TRUE(heardCount(2)) << log.all();

    mosquitto* intruder = mosquitto_new(("quvdiag-test-spb-" + std::to_string(::getpid())).c_str(), true, nullptr);
    ASSERT_NE(intruder, nullptr);
    ASSERT_EQ(mosquitto_connect(intruder, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
    // The intruder only has to be accepted; the publisher takes the id back at once.
    const bool dead = eventually(
        [&] {
            mosquitto_loop(intruder, 10, 1);
            return fromEdge().size() >= 3;
        },
        8000ms);
    mosquitto_destroy(intruder);
    ASSERT_TRUE(dead) << log.all();
    ASSERT_TRUE(heardCount(5)) << log.all();

    const std::vector<HeardMessage> heard = fromEdge();
    EXPECT_EQ(kindOf(heard[2]), "NDEATH");
    EXPECT_EQ(bdSeqOf(heard[2]), bdSeqOf(heard[0]));
    EXPECT_EQ(heard[2].qos, 1);
    EXPECT_EQ(kindOf(heard[3]), "NBIRTH");
    EXPECT_EQ(kindOf(heard[4]), "DBIRTH");
    EXPECT_EQ(decoded(heard[3]).seq(), 0u);
    EXPECT_EQ(bdSeqOf(heard[3]), bdSeqOf(heard[0]) + 1);
    EXPECT_TRUE(log.contains("Sparkplug B: lost the MQTT broker")) << log.all();
}

TEST_F(SparkplugPublisherTest, ACommandThatAsksForNothingIsLoggedAndIgnored)
{
    auto edge = publisher();
    edge->publish(oneNode(false));
    ASSERT_TRUE(heardCount(2));
    ASSERT_TRUE(quv::test::publishRaw(port, "spBv1.0/hall2/NCMD/cell5", "junk"));
    ASSERT_TRUE(eventually([&] { return log.contains("Sparkplug B: ignored message on spBv1.0/hall2/NCMD/cell5: "); }))
        << log.all();
    EXPECT_EQ(edge->status().rebirthsAsked, 0u);
    EXPECT_EQ(fromEdge().size(), 2u);
}

// Ids that would make another topic, or that a host cannot read as UTF-8, are refused before
// anything connects.
TEST(SparkplugPublisherSetup, IdsThatAreNoSparkplugIdsAreRefused)
{
    const struct {
        std::string cell, group, why;
    } cases[] = {
        {"cell5", "hall/2", "group id (GroupId=) hall/2"},
        {"cell5", "", "group id (GroupId=)"},
        {"a+b", "hall2", "edge node id (Cell=) a+b"},
        {"T\xFCr", "hall2", "is not UTF-8"},
        {"cell5", "Halle\xFC", "is not UTF-8"},
        {std::string(65, 'c'), "hall2", "65 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(quv::test::failsWith(
            [&] { SparkplugPublisher p(quv::test::clientSettings(9, c.cell), SparkplugSettings{c.group, "x"}, kQuickRetries); },
            errInvalidProperty, ::testing::HasSubstr(c.why)));
    }
}

}  // namespace
}  // namespace quv::mqtt
