// publish against a broker of the test's own on 127.0.0.1 (skipped without mosquitto).
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "common/quvtest.h"
#include "mqtt/broker.h"
#include "mqtt/statepublisher.h"

namespace quv::test {
namespace {

class PublishTest : public CliTest {
protected:
    void SetUp() override
    {
        if (brokerProgram().empty()) GTEST_SKIP() << "mosquitto is not installed";
        port = freeLoopbackPort();
        ASSERT_GT(port, 0);
        broker = std::make_unique<TestBroker>(port);
        ASSERT_TRUE(broker->start());
        std::ofstream(inst.root() / "quvdiag.conf", std::ios::app)
            << "[MQTT]\nHost=127.0.0.1\nPort=" << port << "\nCell=clitest\n";
    }

    int port = 0;
    std::unique_ptr<TestBroker> broker;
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
    EXPECT_TRUE(live.waitFor("quvdiag/clitest/status", "offline"));
}

TEST_F(CliTest, PublishWrongUsage)
{
    for (const cli::Args& args : {cli::Args{"--for", "0"}, cli::Args{"--for", "x"}, cli::Args{"OUT"}}) {
        SCOPED_TRACE(args.back());
        EXPECT_THROW(run(cli::cmdPublish, args), cli::UsageError);
    }
}

}  // namespace
}  // namespace quv::test
