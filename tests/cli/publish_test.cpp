// publish against a broker of the test's own on 127.0.0.1 (skipped without mosquitto).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

#include "cli_fixture.h"
#include "common/quvtest.h"
#include "common/broker.h"
#include "mqtt/statepublisher.h"

namespace quv::test {
namespace {

class PublishTest : public CliTest, protected BrokerFixture {
protected:
    void SetUp() override
    {
        if (!startBroker()) return;
        std::ofstream(inst.root() / "quvdiag.conf", std::ios::app)
            << "[MQTT]\nHost=127.0.0.1\nPort=" << port << "\nCell=clitest\n";
    }
};

TEST_F(PublishTest, PublishesTheReadCircuitAndEndsOffline)
{
    configurationFile();
    inst.writeFile(kSimFile, simulationText({"0,255,1,255,255,15", "1,255,1,247,255,10"}));
    TestSubscriber live(port);
    ASSERT_TRUE(live.connected());
    const auto r = run(cli::cmdPublish, {"--sim", "--for", "0.3"});
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.lines.size(), 1u);
    const auto summary = nlohmann::json::parse(r.lines[0]);
    EXPECT_EQ(summary["settled"], true);
    EXPECT_GE(summary["reads"].get<int>(), 2);
    // One state: the reads after the first are unchanged.
    EXPECT_EQ(summary["sent"], 1);

    HeardMessage state;
    ASSERT_TRUE(live.waitFor("quvdiag/clitest/state", {}, std::chrono::milliseconds(4000), &state));
    const auto j = nlohmann::json::parse(state.payload);
    EXPECT_EQ(j["cell"], "clitest");
    EXPECT_EQ(j["nodeCount"], 2);
    EXPECT_EQ(j["nodes"][0]["number"], 1);
    EXPECT_EQ(j["nodes"][1]["number"], 2);
    EXPECT_EQ(j["nodes"][0]["inputs"].size(), 12u);
    EXPECT_TRUE(j["nodes"][0]["type"].is_string());
    EXPECT_EQ(j["errorProtocol"].size(), 7u);
    EXPECT_EQ(j["live"], true);
    EXPECT_TRUE(j["outcome"]["name"] == "read-changed" || j["outcome"]["name"] == "read-unchanged");
    EXPECT_EQ(j["firstOut"], nlohmann::json::array()) << "the first read is the baseline";
    EXPECT_TRUE(live.waitFor("quvdiag/clitest/status", "offline"));
}

#ifdef QUVDIAG_WITH_SPARKPLUG
// With --sparkplug the same reads also make the cell a Sparkplug B edge node: born once (the reads
// after the first are unchanged), and its NDEATH when the tool ends.
TEST_F(PublishTest, WithSparkplugTheCellIsAlsoAnEdgeNodeOfItsGroup)
{
    configurationFile();
    inst.writeFile(kSimFile, simulationText({"0,255,1,255,255,15", "1,255,1,247,255,10"}));
    std::ofstream(inst.root() / "quvdiag.conf", std::ios::app) << "[Sparkplug]\nGroupId=plant1\n";
    TestSubscriber live(port, "spBv1.0/#");
    ASSERT_TRUE(live.waitSubscribed());
    const auto r = run(cli::cmdPublish, {"--sim", "--for", "0.3", "--sparkplug"});
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.lines.size(), 1u);
    const auto summary = nlohmann::json::parse(r.lines[0]);
    EXPECT_EQ(summary["sent"], 1);
    EXPECT_EQ(summary["settled"], true);
    EXPECT_EQ(summary["sparkplug"], nlohmann::json::parse(R"({"sent":2,"births":1,"bdSeq":0,"connected":true,"settled":true})"));

    ASSERT_TRUE(live.waitFor("spBv1.0/plant1/NDEATH/clitest"));
    std::vector<std::string> topics;
    for (const auto& m : live.heard()) topics.push_back(m.topic);
    EXPECT_EQ(topics, (std::vector<std::string>{"spBv1.0/plant1/NBIRTH/clitest", "spBv1.0/plant1/DBIRTH/clitest/circuit",
                                                "spBv1.0/plant1/NDEATH/clitest"}));
}

TEST_F(PublishTest, SparkplugWithoutItsGroupEndsBeforeAnythingStarts)
{
    configurationFile();
    inst.writeFile(kSimFile, simulationText({"0,255,1,255,255,15"}));
    EXPECT_TRUE(failsWith([&] { run(cli::cmdPublish, {"--sim", "--for", "0.3", "--sparkplug"}); }, errInvalidProperty,
                          ::testing::HasSubstr("GroupId= (required for Sparkplug B")));
}
#endif

// The state sent carries the first-out of its reads, by the rule over every input: node 2's
// emergency stop opens once the start's state is out.
TEST_F(PublishTest, SendsTheFirstOutOfItsReads)
{
    configurationFile();
    inst.writeFile(kSimFile, simulationText({"0,255,255,255,255,1", "1,255,255,255,255,1"}));
    TestSubscriber live(port);
    ASSERT_TRUE(live.connected());
    const auto sim = inst.native(kSimFile);
    std::thread drop([&] {
        if (!live.waitFor("quvdiag/clitest/state", {}, std::chrono::milliseconds(10000))) return;
        // Replaced whole, as play does: a read never meets half a file.
        std::ofstream(sim.string() + ".new", std::ios::binary) << simulationText({"0,255,255,255,255,1", "1,253,255,253,253,1"});
        std::filesystem::rename(sim.string() + ".new", sim);
    });
    const auto r = run(cli::cmdPublish, {"--sim", "--for", "3"});
    drop.join();
    EXPECT_EQ(r.rc, 0);
    std::vector<nlohmann::json> firstOuts;
    for (const auto& m : live.heard())
        if (m.topic == "quvdiag/clitest/state") firstOuts.push_back(nlohmann::json::parse(m.payload)["firstOut"]);
    ASSERT_GE(firstOuts.size(), 2u);
    EXPECT_EQ(firstOuts.front(), nlohmann::json::array());
    EXPECT_EQ(firstOuts.back(), nlohmann::json::array({2}));
}

// A broker that refuses the login: publish says why on standard error while it runs (a
// service's journal), not only that the newest state was not taken at the end.
class PublishRefusedTest : public CliTest, protected BrokerFixture {
protected:
    void SetUp() override
    {
        if (!startBroker({false, BrokerCertificate::Good, "cell1", "s3cret"})) return;
        std::ofstream(inst.root() / "quvdiag.conf", std::ios::app)
            << "[MQTT]\nHost=127.0.0.1\nPort=" << port << "\nCell=clitest\n";
    }
};

TEST_F(PublishRefusedTest, SaysWhyItCannotConnectWhileItRuns)
{
    configurationFile();
    inst.writeFile(kSimFile, simulationText({"0,255,1,255,255,15"}));
    ::testing::internal::CaptureStderr();
    const auto r = run(cli::cmdPublish, {"--sim", "--for", "1.2"});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(r.lines[0])["connected"], false);
    const std::string why = "quvdiag: cannot reach the MQTT broker 127.0.0.1:" + std::to_string(port) +
                            ": not authorised without a login (User= is empty)\n";
    const auto at = said.find(why);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(why, at + 1), std::string::npos) << "told twice: " << said;
    EXPECT_NE(said.find("did not take the newest state"), std::string::npos) << said;
}

TEST_F(CliTest, PublishWrongUsage)
{
    for (const cli::Args& args : {cli::Args{"--for", "0"}, cli::Args{"--for", "x"}, cli::Args{"OUT"}}) {
        // The last word differs in each case, so it is enough to name the one that failed.
        SCOPED_TRACE(args.back());
        EXPECT_THROW(run(cli::cmdPublish, args), cli::UsageError);
    }
}

}  // namespace
}  // namespace quv::test
