// The cell as a Sparkplug B edge node, apart from the network: the metrics of a state and their
// aliases, the payloads as protobuf reads them back, the order and numbering of the messages
// (bdSeq, seq, births, data), what an NCMD asks for, and the [Sparkplug] settings.
#include <set>

#include "common/quvtest.h"
#include "mqtt/sparkplugmetrics.h"
#include "mqtt/sparkplugpayload.h"
#include "mqtt/sparkplugsession.h"
#include "mqtt/sparkplugsettings.h"
#include "sparkplug.pb.h"

namespace quv::mqtt {
namespace {

using ::testing::HasSubstr;

// Milliseconds since the Unix epoch, the unit of Sparkplug timestamps. A fixed value lets the
// tests compare timestamps exactly and offset them by known steps.
constexpr uint64_t kReadAt = 1798246923045;  // 2026-12-26T09:02:03.045Z

// The inputs keep their defaults, which circuitMetrics reports as true, meaning ready. A test sets
// an input to true to make it not ready.
NodeState node(int16_t number, const std::string& type, int16_t shown)
{
    NodeState n;
    n.number = number;
    n.typeName = type;
    n.displayState = shown;
    return n;
}

// The base state of most tests. Each call builds an equal, independent state, so a test can change
// its copy and later return to the base by calling this again.
CircuitState twoNodes()
{
    CircuitState s;
    s.readAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(kReadAt));
    s.outcome = PollOutcomeClass::ReadChanged;
    s.live = true;
    s.nodes = {node(1, "PWR", 0), node(2, "TPX", 1)};
    // The array counts from 0 and the metric names from 1, so inputs[6] becomes nodes/2/input/7.
    // The sense is inverted too: true here is sent as false.
    s.nodes[1].inputs[6] = true;  // node 2's EStopX is not ready
    return s;
}

// EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. After a
// failed parse the caller goes on with whatever was read.
spb::Payload decoded(const std::string& bytes)
{
    spb::Payload p;
    EXPECT_TRUE(p.ParseFromString(bytes));
    return p;
}

// The result points into p, so p must outlive it; do not pass a temporary whose metric is used
// later. Metrics sent by alias only have an empty name and cannot be found this way.
const spb::Payload::Metric* metricNamed(const spb::Payload& p, const std::string& name)
{
    for (const auto& m : p.metrics())
        if (m.name() == name) return &m;
    return nullptr;
}

TEST(SparkplugMetrics, EveryNodeHasItsStateTypeAndTwelveInputsUnderFixedAliases)
{
    const std::vector<SparkplugMetric> metrics = circuitMetrics(twoNodes());
    // Two metrics for the circuit, then 14 for each node: state, type and twelve inputs. Node n
    // starts at index 2 + 14 * (n - 1), and the alias is the index plus 2. Input 7 of node 2 is at
    // 16 + 2 + 6 = 24, with alias 26. ASSERT, because the loop below indexes the vector.
    ASSERT_EQ(metrics.size(), 2u + 2u * 14u);
    const struct {
        std::size_t index;
        const char* name;
        uint64_t alias;
        SparkplugType type;
        SparkplugValue value;
    } expected[] = {
        {0, "live", 2, SparkplugType::Boolean, true},
        {1, "notLiveReason", 3, SparkplugType::String, std::string()},
        {2, "nodes/1/state", 4, SparkplugType::Int32, int32_t{0}},
        {3, "nodes/1/type", 5, SparkplugType::String, std::string("PWR")},
        {4, "nodes/1/input/1", 6, SparkplugType::Boolean, true},
        {15, "nodes/1/input/12", 17, SparkplugType::Boolean, true},
        {16, "nodes/2/state", 18, SparkplugType::Int32, int32_t{1}},
        {17, "nodes/2/type", 19, SparkplugType::String, std::string("TPX")},
        // Input 7 of node 2 is in its not-ready state: the metric says it is not ready.
        {24, "nodes/2/input/7", 26, SparkplugType::Boolean, false},
        {25, "nodes/2/input/8", 27, SparkplugType::Boolean, true},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const SparkplugMetric& m = metrics[e.index];
        EXPECT_EQ(m.name, e.name);
        EXPECT_EQ(m.alias, e.alias);
        EXPECT_EQ(m.type(), e.type);
        EXPECT_EQ(m.value, e.value);
        EXPECT_EQ(m.timestamp, kReadAt);
    }
}

// Hosts key every value by its alias: no two metrics of the edge node may share one, the node's
// own (Node Control/Rebirth) included, up to the largest circuit.
TEST(SparkplugMetrics, AliasesAreUniqueAcrossTheEdgeNodeAtThirtyTwoNodes)
{
    CircuitState s = twoNodes();
    s.nodes.clear();
    for (int16_t n = 1; n <= 32; ++n) s.nodes.push_back(node(n, "CHK", 0));
    // Seeded with the node's own alias, so a circuit metric that reused it would fail to insert.
    // The names below are seeded likewise, with bdSeq as well.
    std::set<uint64_t> aliases = {kRebirthAlias};
    std::set<std::string> names = {kRebirthMetric, kBdSeqMetric};
    for (const SparkplugMetric& m : circuitMetrics(s)) {
        // ASSERT stops the test here, since the next line dereferences the alias.
        ASSERT_TRUE(m.alias.has_value()) << m.name;
        EXPECT_TRUE(aliases.insert(*m.alias).second) << m.name;
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
    }
    // 1 seeded alias + 2 for the circuit + 448 for the nodes = 451. A duplicate would leave the
    // set smaller.
    EXPECT_EQ(aliases.size(), 1u + 2u + 32u * 14u);
    EXPECT_TRUE(names.count("nodes/32/input/12"));
}

// A text from a file of the installation may be windows-1252: the String goes out as UTF-8.
TEST(SparkplugMetrics, TextsThatAreNotUtf8AreRepaired)
{
    CircuitState s = twoNodes();
    s.live = false;
    s.notLiveReason = "T\xFCr offen";
    const std::vector<SparkplugMetric> metrics = circuitMetrics(s);
    // The byte FC cannot stand in UTF-8, so it is replaced by U+FFFD, the three bytes EF BF BD,
    // and the text around it survives. The repair is already in the metric, before any payload is
    // built.
    EXPECT_EQ(metrics[1].value, SparkplugValue(std::string("T\xEF\xBF\xBDr offen")));
    const spb::Payload p = decoded(sparkplugPayload(kReadAt, 1, metrics, MetricNaming::NameAndAlias));
    EXPECT_EQ(metricNamed(p, "notLiveReason")->string_value(), "T\xEF\xBF\xBDr offen");
}

TEST(SparkplugPayload, ValuesGoInTheFieldOfTheirDatatypeSignedOnesAsTwosComplement)
{
    // The fields are name, alias, value and timestamp. No datatype is given: it follows from the
    // C++ type of the value, hence the explicit int32_t, int64_t and std::string.
    const std::vector<SparkplugMetric> metrics = {
        {"b", 10, true, 5}, {"i", 11, int32_t{-1}, 6}, {"l", std::nullopt, int64_t{-2}, 7}, {"s", 12, std::string("x"), 8}};
    const spb::Payload p = decoded(sparkplugPayload(kReadAt, 7, metrics, MetricNaming::NameAndAlias));
    EXPECT_EQ(p.timestamp(), kReadAt);
    EXPECT_EQ(p.seq(), 7u);
    ASSERT_EQ(p.metrics_size(), 4);
    EXPECT_EQ(p.metrics(0).datatype(), 11u);
    EXPECT_TRUE(p.metrics(0).boolean_value());
    EXPECT_EQ(p.metrics(1).datatype(), 3u);
    // Sparkplug's protobuf has only unsigned integer fields, so a negative number travels as its
    // bit pattern: -1 as Int32 is FFFFFFFF, and -2 as Int64 below ends in FE. The receiver needs
    // the datatype to restore the sign.
    EXPECT_EQ(p.metrics(1).int_value(), 0xFFFFFFFFu);
    EXPECT_EQ(p.metrics(2).datatype(), 4u);
    EXPECT_EQ(p.metrics(2).long_value(), 0xFFFFFFFFFFFFFFFEu);
    // A missing alias must be left out, not sent as 0, which a host would take for a real alias.
    EXPECT_FALSE(p.metrics(2).has_alias());
    EXPECT_EQ(p.metrics(3).datatype(), 12u);
    EXPECT_EQ(p.metrics(3).string_value(), "x");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.metrics(i).timestamp(), 5u + static_cast<uint64_t>(i));
}

// Data name a metric by its alias only; one without an alias keeps its name. No seq: none at all.
TEST(SparkplugPayload, DataNameMetricsByAliasAndAnNDeathHasNoSeq)
{
    const std::vector<SparkplugMetric> metrics = {{"nodes/1/state", 4, int32_t{2}, 1}, {"bdSeq", std::nullopt, int64_t{3}, 1}};
    const spb::Payload data = decoded(sparkplugPayload(kReadAt, 9, metrics, MetricNaming::AliasOnly));
    EXPECT_FALSE(data.metrics(0).has_name());
    EXPECT_EQ(data.metrics(0).alias(), 4u);
    // The datatype is sent even when the name is not, so the value can be decoded from the data
    // message alone.
    EXPECT_EQ(data.metrics(0).datatype(), 3u);
    EXPECT_EQ(data.metrics(1).name(), "bdSeq");
    const spb::Payload death = decoded(sparkplugPayload(kReadAt, std::nullopt, metrics, MetricNaming::NameAndAlias));
    // Presence is tested rather than the value, because 0 is a valid seq (the NBIRTH has it) and
    // protobuf also returns 0 for an absent field.
    EXPECT_FALSE(death.has_seq());
    EXPECT_EQ(death.metrics(0).name(), "nodes/1/state");
}

// Messages of the edge node end with its id; those of the device add the level "circuit".
TEST(SparkplugPayload, Topics)
{
    EXPECT_EQ(sparkplugTopic(SparkplugKind::NBirth, "hall2", "cell5"), "spBv1.0/hall2/NBIRTH/cell5");
    EXPECT_EQ(sparkplugTopic(SparkplugKind::NDeath, "hall2", "cell5"), "spBv1.0/hall2/NDEATH/cell5");
    EXPECT_EQ(sparkplugTopic(SparkplugKind::DBirth, "hall2", "cell5"), "spBv1.0/hall2/DBIRTH/cell5/circuit");
    EXPECT_EQ(sparkplugTopic(SparkplugKind::DData, "hall2", "cell5"), "spBv1.0/hall2/DDATA/cell5/circuit");
    EXPECT_EQ(sparkplugTopic(SparkplugKind::NCmd, "hall2", "cell5"), "spBv1.0/hall2/NCMD/cell5");
}

// Each function fills one metric of the command. An empty list still gives a valid payload with a
// timestamp, which keeps the "no metrics" case apart from bytes that do not parse.
std::string command(const std::vector<std::function<void(spb::Payload::Metric&)>>& metrics)
{
    spb::Payload p;
    p.set_timestamp(kReadAt);
    for (const auto& fill : metrics) fill(*p.add_metrics());
    return p.SerializeAsString();
}

TEST(SparkplugCommand, OnlyNodeControlRebirthTrueAsksForARebirth)
{
    // The inner lambda captures by copy because it runs later, inside command(), when the
    // arguments of this call are gone.
    const auto named = [](const std::string& name, uint32_t type, bool value) {
        return [=](spb::Payload::Metric& m) {
            m.set_name(name);
            m.set_datatype(type);
            m.set_boolean_value(value);
        };
    };
    const auto aliased = [](uint64_t alias, bool value) {
        return [=](spb::Payload::Metric& m) {
            m.set_alias(alias);
            m.set_datatype(11);
            m.set_boolean_value(value);
        };
    };
    const struct {
        const char* what;
        std::string payload;
        bool rebirth;
        const char* why;
    } cases[] = {
        {"by name", command({named(kRebirthMetric, 11, true)}), true, ""},
        {"by alias", command({aliased(kRebirthAlias, true)}), true, ""},
        {"among others", command({named("Node Control/Reboot", 11, true), named(kRebirthMetric, 11, true)}), true, ""},
        {"false", command({named(kRebirthMetric, 11, false)}), false, "asks for nothing"},
        {"another alias", command({aliased(2, true)}), false, "asks for nothing"},
        {"not Boolean", command({[](spb::Payload::Metric& m) {
             m.set_name(kRebirthMetric);
             // The right name is not enough: an Int32 of 1 is not taken as true.
             m.set_datatype(3);
             m.set_int_value(1);
         }}),
         false, "asks for nothing"},
        // The name decides where a host sends both.
        {"another name with the alias", command({[](spb::Payload::Metric& m) {
             m.set_name("Node Control/Reboot");
             m.set_alias(kRebirthAlias);
             m.set_boolean_value(true);
         }}),
         false, "asks for nothing"},
        {"no metrics", command({}), false, "asks for nothing"},
        {"not protobuf", std::string("\xFF\xFF\xFF\xFF", 4), false, "not a Sparkplug B payload"},
        {"too large", std::string(kSparkplugCommandLimit + 1, '\0'), false, "more than 65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(asksForRebirth(c.payload, why), c.rebirth);
        // Rows that expect a rebirth have an empty why, which matches any text, so the reason is
        // checked only for refusals. The too large row is zero bytes, which are not valid protobuf
        // either; its expected reason shows that the size is judged first.
        EXPECT_THAT(why, HasSubstr(c.why));
    }
}

// The message sequence of one edge node over its connections.
class SparkplugSessionTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each session starts without a bdSeq. The
    // order is nextConnection, which takes the number and returns the will, then births, then
    // update for each read.
    SparkplugSession session{"hall2", "cell5"};

    static uint64_t seqOf(const SparkplugMessage& m) { return decoded(m.payload).seq(); }
    static int64_t bdSeqIn(const SparkplugMessage& m) { return bdSeqIn(m.payload); }
    static int64_t bdSeqIn(const Will& w) { return bdSeqIn(w.payload); }
    static int64_t bdSeqIn(const std::string& payload)
    {
        const spb::Payload p = decoded(payload);
        const auto* b = metricNamed(p, kBdSeqMetric);
        EXPECT_NE(b, nullptr);
        EXPECT_EQ(b->datatype(), 4u);  // Int64
        return b ? static_cast<int64_t>(b->long_value()) : -1;
    }
};

TEST_F(SparkplugSessionTest, TheWillIsTheNDeathWithTheConnectionsBdSeqWhichTheNBirthRepeats)
{
    EXPECT_FALSE(session.bdSeq().has_value());
    // This comes before the births because MQTT hands the will to the broker while connecting. The
    // bdSeq must therefore be fixed by then, and the NBIRTH repeats it so that a host can match a
    // death to its birth.
    const Will will = session.nextConnection(kReadAt);
    EXPECT_EQ(session.bdSeq(), 0u);
    EXPECT_EQ(will.topic, "spBv1.0/hall2/NDEATH/cell5");
    EXPECT_EQ(will.qos, 1);
    EXPECT_FALSE(will.retain);
    const spb::Payload death = decoded(will.payload);
    EXPECT_FALSE(death.has_seq());
    EXPECT_EQ(death.timestamp(), kReadAt);
    ASSERT_EQ(death.metrics_size(), 1);
    EXPECT_EQ(death.metrics(0).name(), "bdSeq");
    EXPECT_EQ(death.metrics(0).long_value(), 0u);

    // One millisecond later than the read, so the check at the end can tell the payload's own time
    // from the time of the state.
    const std::vector<SparkplugMessage> births = session.births(twoNodes(), kReadAt + 1);
    ASSERT_EQ(births.size(), 2u);
    EXPECT_EQ(births[0].kind, SparkplugKind::NBirth);
    EXPECT_EQ(births[0].topic, "spBv1.0/hall2/NBIRTH/cell5");
    EXPECT_EQ(births[0].qos, 0);
    EXPECT_EQ(seqOf(births[0]), 0u);
    EXPECT_EQ(bdSeqIn(births[0]), 0);
    const spb::Payload nbirth = decoded(births[0].payload);
    const auto* rebirth = metricNamed(nbirth, kRebirthMetric);
    ASSERT_NE(rebirth, nullptr);
    EXPECT_EQ(rebirth->alias(), kRebirthAlias);
    EXPECT_EQ(rebirth->datatype(), 11u);
    // Announced as false, since true is what a host writes to ask for a rebirth. The birth also
    // tells the host the alias it may use in its NCMD.
    EXPECT_FALSE(rebirth->boolean_value());
    EXPECT_EQ(nbirth.timestamp(), kReadAt + 1);

    // The goodbye's NDEATH is the will's.
    EXPECT_EQ(bdSeqIn(session.death(kReadAt + 2)), 0);
    // The goodbye goes out at QoS 1 like the will, whereas births and data use QoS 0.
    EXPECT_EQ(session.death(kReadAt + 2).qos, 1);
}

TEST_F(SparkplugSessionTest, TheDBirthFollowsTheNBirthWithEveryMetricByNameAndAlias)
{
    session.nextConnection(kReadAt);
    const std::vector<SparkplugMessage> births = session.births(twoNodes(), kReadAt);
    ASSERT_EQ(births.size(), 2u);
    EXPECT_EQ(births[1].kind, SparkplugKind::DBirth);
    EXPECT_EQ(births[1].topic, "spBv1.0/hall2/DBIRTH/cell5/circuit");
    EXPECT_EQ(seqOf(births[1]), 1u);
    const spb::Payload p = decoded(births[1].payload);
    ASSERT_EQ(p.metrics_size(), 2 + 2 * 14);
    for (const auto& m : p.metrics()) {
        EXPECT_TRUE(m.has_name());
        // The DBIRTH has to pair each name with its alias, because later data carry the alias
        // alone.
        EXPECT_TRUE(m.has_alias()) << m.name();
        EXPECT_EQ(m.timestamp(), kReadAt) << m.name();
    }
    EXPECT_EQ(metricNamed(p, "nodes/2/state")->int_value(), 1u);
    EXPECT_FALSE(metricNamed(p, "nodes/2/input/7")->boolean_value());
}

TEST_F(SparkplugSessionTest, AReadSendsOnlyTheMetricsThatChangedByAlias)
{
    session.nextConnection(kReadAt);
    // Before the births of a connection, a read is born.
    ASSERT_EQ(session.update(twoNodes(), kReadAt).size(), 2u);

    // Only the read time and the outcome differ. Neither counts as a change, so no message is sent
    // although the metrics' timestamps would be newer.
    CircuitState same = twoNodes();
    same.readAt += std::chrono::seconds(1);
    same.outcome = PollOutcomeClass::ReadUnchanged;
    EXPECT_TRUE(session.update(same, kReadAt + 1000).empty());

    CircuitState changed = twoNodes();
    changed.readAt += std::chrono::seconds(2);
    changed.nodes[1].inputs[6] = false;
    changed.nodes[1].displayState = 0;
    const std::vector<SparkplugMessage> data = session.update(changed, kReadAt + 2000);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].kind, SparkplugKind::DData);
    EXPECT_EQ(data[0].topic, "spBv1.0/hall2/DDATA/cell5/circuit");
    EXPECT_EQ(data[0].qos, 0);
    const spb::Payload p = decoded(data[0].payload);
    // The births took 0 and 1. The unchanged read in between took no number; otherwise hosts would
    // see a gap.
    EXPECT_EQ(p.seq(), 2u);
    ASSERT_EQ(p.metrics_size(), 2);
    // Offset 0 is the state, 1 the type and 1 + k input k. For node 2 that gives alias 18 here and
    // 26 for input 7 below. Changed metrics keep the order of the circuit, so the state comes
    // first.
    EXPECT_EQ(p.metrics(0).alias(), nodeMetricAlias(2, 0));
    EXPECT_EQ(p.metrics(0).int_value(), 0u);
    EXPECT_EQ(p.metrics(1).alias(), nodeMetricAlias(2, 1 + 7));
    EXPECT_TRUE(p.metrics(1).boolean_value());
    for (const auto& m : p.metrics()) {
        EXPECT_FALSE(m.has_name());
        // The metric's time is that of the read that changed it, here two seconds after the base
        // state.
        EXPECT_EQ(m.timestamp(), kReadAt + 2000);
    }
    // Compared with what was sent last, not with the birth.
    EXPECT_TRUE(session.update(changed, kReadAt + 3000).empty());
    ASSERT_EQ(session.update(twoNodes(), kReadAt + 4000).size(), 1u);
}

TEST_F(SparkplugSessionTest, SeqCountsEveryMessageAndFollows255WithZero)
{
    session.nextConnection(kReadAt);
    session.births(twoNodes(), kReadAt);  // seq 0 and 1
    CircuitState s = twoNodes();
    std::vector<uint64_t> seqs;
    for (int i = 0; i < 256; ++i) {
        // Flipping one value makes every update differ from the last one sent, so each pass yields
        // exactly one message and uses one seq.
        s.live = !s.live;
        const auto data = session.update(s, kReadAt);
        ASSERT_EQ(data.size(), 1u);
        seqs.push_back(seqOf(data[0]));
    }
    EXPECT_EQ(seqs.front(), 2u);
    // Message i has seq (2 + i) modulo 256: index 253 gives 255, 254 gives 0 and the last, 255,
    // gives 1.
    EXPECT_EQ(seqs[253], 255u);
    EXPECT_EQ(seqs[254], 0u);
    EXPECT_EQ(seqs.back(), 1u);
}

// Every new connection has the next bdSeq, 255 followed by 0, and is born again with seq 0; a
// rebirth on the same connection keeps its bdSeq.
TEST_F(SparkplugSessionTest, BdSeqCountsConnectionsAndARebirthKeepsIt)
{
    // The first connection has bdSeq 0, so 256 of them end at 255 and the next one wraps to 0.
    for (int i = 0; i < 256; ++i) session.nextConnection(kReadAt);
    EXPECT_EQ(session.bdSeq(), 255u);
    EXPECT_EQ(bdSeqIn(session.nextConnection(kReadAt)), 0);
    // A new connection clears the born state, which is what makes the next update send births
    // instead of data.
    EXPECT_FALSE(session.born());
    session.births(twoNodes(), kReadAt);
    EXPECT_TRUE(session.born());
    CircuitState s = twoNodes();
    s.live = false;
    ASSERT_EQ(session.update(s, kReadAt).size(), 1u);  // seq 2

    // Calling births again is the rebirth: seq restarts at 0 while bdSeq stays, since the broker
    // still holds the will with the old number.
    const std::vector<SparkplugMessage> again = session.births(s, kReadAt);
    EXPECT_EQ(seqOf(again[0]), 0u);
    EXPECT_EQ(bdSeqIn(again[0]), 0);
    EXPECT_EQ(seqOf(again[1]), 1u);

    const Will next = session.nextConnection(kReadAt);
    EXPECT_EQ(bdSeqIn(next), 1);
    // s equals what was sent last, yet births go out, because the new connection has not been
    // born.
    const std::vector<SparkplugMessage> born = session.update(s, kReadAt);
    ASSERT_EQ(born.size(), 2u);
    EXPECT_EQ(seqOf(born[0]), 0u);
    EXPECT_EQ(bdSeqIn(born[0]), 1);
}

// Other metrics (a circuit of another node count) cannot be data: the node is born again.
TEST_F(SparkplugSessionTest, ADifferentNodeCountIsBornAgain)
{
    session.nextConnection(kReadAt);
    session.births(twoNodes(), kReadAt);
    CircuitState three = twoNodes();
    three.nodes.push_back(node(3, "DOOR1", 0));
    const std::vector<SparkplugMessage> out = session.update(three, kReadAt);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, SparkplugKind::NBirth);
    EXPECT_EQ(seqOf(out[0]), 0u);
    EXPECT_EQ(decoded(out[1].payload).metrics_size(), 2 + 3 * 14);
    // The births become the new base of comparison, so the same three nodes send nothing more.
    EXPECT_TRUE(session.update(three, kReadAt).empty());
}

TEST(SparkplugSettings, TheGroupIsRequiredAndMustBeASparkplugId)
{
    const struct {
        const char* section;
        const char* why;
    } cases[] = {
        {"", "GroupId= (required"},
        {"[Sparkplug]\n", "GroupId= (required"},
        {"[Sparkplug]\nGroupId= ; none\n", "GroupId= (required"},
        {"[Sparkplug]\nGroupId=hall/2\n", "GroupId=hall/2 (it holds '/'"},
        {"[Sparkplug]\nGroupId=hall+\n", "GroupId=hall+ (it holds"},
        {"[Sparkplug]\nGroupId=#\n", "GroupId=# (it holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        quv::test::TempFolder folder;
        // Each row is appended to the same [MQTT] section, and the expected text ties the failure
        // to GroupId=. In the third row the semicolon starts a comment, so the value is empty.
        const auto file = folder.write("quvdiag.conf", std::string("[MQTT]\nCell=cell5\n") + c.section);
        EXPECT_TRUE(quv::test::failsWith([&] { loadSparkplugSettings(file, loadMqttSettings(file)); }, errInvalidProperty,
                                         ::testing::AllOf(HasSubstr(c.why), HasSubstr(file.string()))));
    }
}

TEST(SparkplugSettings, TheClientIdIsTheMqttOnesWithASuffixUnlessSet)
{
    quv::test::TempFolder folder;
    // Blanks inside the id and its UTF-8 letter are kept; the blank before the semicolon and the
    // comment are cut.
    const auto plain = folder.write("a.conf", "[MQTT]\nCell=cell5\n[Sparkplug]\nGroupId=Halle 2 \xC3\xBC ; the hall\n");
    const SparkplugSettings a = loadSparkplugSettings(plain, loadMqttSettings(plain));
    EXPECT_EQ(a.groupId, "Halle 2 \xC3\xBC");
    // The suffix keeps the two clients apart: an MQTT broker drops an existing connection when
    // another client connects with the same id.
    EXPECT_EQ(a.clientId, "quvdiag-cell5-sparkplug");
    // Both sections set a ClientId; the one under [Sparkplug] is used as written, without a
    // suffix.
    const auto own = folder.write("b.conf", "[MQTT]\nClientId=qd5\n[Sparkplug]\nGroupId=g\nClientId=spb-5\n");
    EXPECT_EQ(loadSparkplugSettings(own, loadMqttSettings(own)).clientId, "spb-5");
}

}  // namespace
}  // namespace quv::mqtt
