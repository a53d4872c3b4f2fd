// A simulated cell as a Sparkplug B edge node (quvdiag-cli publish --sim --sparkplug, a process of
// its own) against a real broker, every message it sends read by Eclipse Tahu's JavaScript payload
// library (npm sparkplug-payload, installed into the build folder by the test set-up): the births,
// a DDATA after a change of the simulation file, a rebirth asked for by an NCMD that Tahu encoded,
// and the NDEATH after kill -9.
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "common/broker.h"
#include "common/quvtest.h"
#include "mqtt/cell_process.h"

namespace quv::mqtt {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using quv::test::CellProcess;
using quv::test::eventually;
using quv::test::HeardMessage;
using quv::test::TestSubscriber;
namespace fs = std::filesystem;

// Ten nodes, every one ready; then node 3 with bit 1 dropped in A1, B1 and B2 (its EStopX).
const std::string kAllReady =
    "\"Example cell, all ready\"\r\nNodes=10\r\n0,0,0,0\r\n0,255,1,247,255,15\r\n1,255,1,247,255,10\r\n"
    "2,255,1,247,255,14\r\n3,255,1,247,255,6\r\n4,255,1,247,255,5\r\n5,255,1,247,255,8\r\n6,255,1,247,255,10\r\n"
    "7,255,1,247,255,9\r\n8,255,1,247,255,7\r\n9,255,1,247,255,11\r\n0,0,0,0,0,0\r\n";
const std::string kNode3EStop = [] {
    std::string s = kAllReady;
    s.replace(s.find("2,255,1,247,255,14"), 18, "2,253,1,245,253,14");
    return s;
}();

const std::string kGroup = "plant1";
const std::string kCell = "cellS";
const std::string kTopics = "spBv1.0/" + kGroup + "/";

uint64_t nowMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::string kindOf(const std::string& topic)
{
    const std::string rest = topic.substr(kTopics.size());
    return rest.substr(0, rest.find('/'));
}

// The decoder's folder in the build tree: tahu.js beside the node_modules it requires.
fs::path decoderFolder() { return QUVDIAG_SPARKPLUG_DECODER_DIR; }

// Runs tahu.js with args; its standard output, empty when it failed.
std::string tahu(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {QUVDIAG_NODE_PATH, (decoderFolder() / "tahu.js").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    quv::test::ChildProcess node(argv);
    std::string out;
    while (const auto line = node.nextLine(30s)) out += *line + "\n";
    const auto status = node.exitStatus(30s);
    EXPECT_EQ(status, 0) << out;
    return status == 0 ? out : std::string();
}

// Every message heard, as Tahu decodes it.
json decodedByTahu(const std::vector<HeardMessage>& heard, const fs::path& folder)
{
    json list = json::array();
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const std::string file = std::to_string(i) + ".bin";
        std::ofstream(folder / file, std::ios::binary) << heard[i].payload;
        list.push_back({{"file", file}, {"topic", heard[i].topic}, {"qos", heard[i].qos}, {"retained", heard[i].retained}});
    }
    std::ofstream(folder / "messages.json") << list.dump();
    const std::string out = tahu({"decode", folder.string()});
    return out.empty() ? json::array() : json::parse(out);
}

const json* metricNamed(const json& payload, const std::string& name)
{
    for (const auto& m : payload["metrics"])
        if (m.value("name", "") == name) return &m;
    return nullptr;
}

class SparkplugDecoderTest : public ::testing::Test, protected quv::test::BrokerFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(decoderFolder() / "node_modules" / "sparkplug-payload"))
            << "the decoder was not installed into " << decoderFolder() << " (test sparkplug_decoder_install)";
        startBroker();
    }

    quv::test::TempFolder folder{"quvdiag-sparkplug"};
};

TEST_F(SparkplugDecoderTest, BirthsDataARebirthAndTheDeathOfAKilledCellAsTahuReadsThem)
{
    if (!broker) return;
    const fs::path settings = quv::test::simulatedCell(folder.path(), kCell, port, kAllReady);
    std::ofstream(settings, std::ios::app) << "[Sparkplug]\nGroupId=" << kGroup << "\n";
    const fs::path simulation = settings.parent_path() / "c" / "DOV" / "util" / "data.dat";
    TestSubscriber live(port, "spBv1.0/#");
    ASSERT_TRUE(live.waitSubscribed());
    const auto heardKinds = [&](std::size_t n) {
        return eventually(
            [&] {
                std::size_t k = 0;
                for (const auto& m : live.heard()) k += kindOf(m.topic) != "NCMD";
                return k >= n;
            },
            15s);
    };

    const uint64_t startedAt = nowMs();
    CellProcess cell(settings, {"--sparkplug"});
    ASSERT_TRUE(cell.running());
    ASSERT_TRUE(heardKinds(2)) << "no births";

    std::ofstream(simulation, std::ios::binary | std::ios::trunc) << kNode3EStop;
    ASSERT_TRUE(heardKinds(3)) << "no data after the change";

    const fs::path command = folder.path() / "rebirth.bin";
    tahu({"rebirth", command.string()});
    std::stringstream bytes;
    bytes << std::ifstream(command, std::ios::binary).rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    ASSERT_TRUE(quv::test::publishRaw(port, kTopics + "NCMD/" + kCell, bytes.str()));
    ASSERT_TRUE(heardKinds(5)) << "no rebirth";

    cell.kill9();
    ASSERT_TRUE(heardKinds(6)) << "no death";
    const uint64_t endedAt = nowMs();

    std::vector<HeardMessage> heard;
    for (const auto& m : live.heard())
        if (kindOf(m.topic) != "NCMD") heard.push_back(m);
    const json decoded = decodedByTahu(heard, folder.path());
    ASSERT_EQ(decoded.size(), heard.size());

    std::vector<std::string> kinds;
    for (const auto& m : decoded) kinds.push_back(kindOf(m["topic"]));
    ASSERT_EQ(kinds, (std::vector<std::string>{"NBIRTH", "DBIRTH", "DDATA", "NBIRTH", "DBIRTH", "NDEATH"}));
    const json& nbirth = decoded[0]["payload"];
    const json& dbirth = decoded[1]["payload"];
    const json& ddata = decoded[2]["payload"];
    const json& rebirth = decoded[3]["payload"];
    const json& redbirth = decoded[4]["payload"];
    const json& ndeath = decoded[5]["payload"];

    // Topics, QoS and retain as an edge node sends them.
    EXPECT_EQ(decoded[0]["topic"], kTopics + "NBIRTH/" + kCell);
    EXPECT_EQ(decoded[1]["topic"], kTopics + "DBIRTH/" + kCell + "/circuit");
    EXPECT_EQ(decoded[2]["topic"], kTopics + "DDATA/" + kCell + "/circuit");
    EXPECT_EQ(decoded[5]["topic"], kTopics + "NDEATH/" + kCell);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(decoded[i]["qos"], 0) << i;
    EXPECT_EQ(decoded[5]["qos"], 1);
    for (const auto& m : decoded) EXPECT_EQ(m["retained"], false) << m["topic"];

    // seq: NBIRTH 0, each message after it one more; the NDEATH has none.
    EXPECT_EQ(nbirth["seq"], 0);
    EXPECT_EQ(dbirth["seq"], 1);
    EXPECT_EQ(ddata["seq"], 2);
    EXPECT_EQ(rebirth["seq"], 0);
    EXPECT_EQ(redbirth["seq"], 1);
    EXPECT_FALSE(ndeath.contains("seq"));

    // bdSeq: the NBIRTH's equals the will's, also after the rebirth on the same connection.
    const json* bdSeq = metricNamed(nbirth, "bdSeq");
    ASSERT_NE(bdSeq, nullptr);
    EXPECT_EQ((*bdSeq)["type"], "Int64");
    EXPECT_EQ((*bdSeq)["value"], 0);
    ASSERT_NE(metricNamed(rebirth, "bdSeq"), nullptr);
    EXPECT_EQ((*metricNamed(rebirth, "bdSeq"))["value"], 0);
    ASSERT_EQ(ndeath["metrics"].size(), 1u);
    EXPECT_EQ(ndeath["metrics"][0]["name"], "bdSeq");
    EXPECT_EQ(ndeath["metrics"][0]["type"], "Int64");
    EXPECT_EQ(ndeath["metrics"][0]["value"], 0);
    const json* rebirthMetric = metricNamed(nbirth, "Node Control/Rebirth");
    ASSERT_NE(rebirthMetric, nullptr);
    EXPECT_EQ((*rebirthMetric)["type"], "Boolean");
    EXPECT_EQ((*rebirthMetric)["value"], false);

    // Timestamps: ms since the epoch, while the test ran, on every payload and metric.
    for (const auto& m : decoded) {
        SCOPED_TRACE(m["topic"]);
        const uint64_t t = m["payload"]["timestamp"];
        EXPECT_GE(t, startedAt);
        EXPECT_LE(t, endedAt);
        for (const auto& metric : m["payload"]["metrics"]) {
            const uint64_t mt = metric["timestamp"];
            EXPECT_GE(mt, startedAt) << metric.dump();
            EXPECT_LE(mt, t) << metric.dump();
        }
    }

    // The DBIRTH: every metric with its name, alias and value; aliases unique in the edge node.
    std::map<uint64_t, std::string> aliases = {{(*rebirthMetric)["alias"].get<uint64_t>(), "Node Control/Rebirth"}};
    std::map<std::string, json> born;
    for (const auto& m : dbirth["metrics"]) {
        ASSERT_TRUE(m.contains("name") && m.contains("alias") && m.contains("value")) << m.dump();
        EXPECT_TRUE(aliases.emplace(m["alias"].get<uint64_t>(), m["name"]).second) << m.dump();
        born[m["name"]] = m;
    }
    EXPECT_EQ(born.size(), 2u + 10u * 14u);
    EXPECT_EQ(born["live"]["type"], "Boolean");
    EXPECT_EQ(born["live"]["value"], true);
    EXPECT_EQ(born["notLiveReason"]["type"], "String");
    EXPECT_EQ(born["notLiveReason"]["value"], "");
    for (int n = 1; n <= 10; ++n) {
        const std::string p = "nodes/" + std::to_string(n) + "/";
        SCOPED_TRACE(p);
        EXPECT_EQ(born[p + "state"]["type"], "Int32");
        EXPECT_EQ(born[p + "state"]["value"], 0);
        EXPECT_EQ(born[p + "type"]["type"], "String");
        EXPECT_FALSE(born[p + "type"]["value"].get<std::string>().empty());
        for (int k = 1; k <= 12; ++k) EXPECT_EQ(born[p + "input/" + std::to_string(k)]["type"], "Boolean") << k;
        EXPECT_EQ(born[p + "input/7"]["value"], true);
    }

    // The DDATA: the changed metrics only, by alias without a name, decoded to their values.
    std::map<std::string, json> changed;
    for (const auto& m : ddata["metrics"]) {
        EXPECT_FALSE(m.contains("name")) << m.dump();
        ASSERT_TRUE(aliases.count(m["alias"].get<uint64_t>())) << m.dump();
        changed[aliases[m["alias"].get<uint64_t>()]] = m;
    }
    EXPECT_TRUE(changed.count("nodes/3/state"));
    EXPECT_EQ(changed["nodes/3/state"]["value"], 1);
    EXPECT_EQ(changed["nodes/3/input/7"]["value"], false);
    for (const auto& [name, m] : changed) EXPECT_EQ(name.rfind("nodes/3/", 0), 0u) << name << " changed";

    // The rebirth's DBIRTH tells the state as it is now, under the same aliases.
    for (const auto& m : redbirth["metrics"]) EXPECT_EQ(aliases[m["alias"].get<uint64_t>()], m["name"]);
    ASSERT_NE(metricNamed(redbirth, "nodes/3/input/7"), nullptr);
    EXPECT_EQ((*metricNamed(redbirth, "nodes/3/input/7"))["value"], false);
}

}  // namespace
}  // namespace quv::mqtt
