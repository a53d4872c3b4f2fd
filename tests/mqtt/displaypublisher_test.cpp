// Publishing as an observer of a display's polls, against a real broker: the state goes out at
// the start and after a changed read, and the state of each node is the one its tile shows
// (its node type's hidden inputs left out), not every input counted.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "common/broker.h"
#include "common/complete_configuration.h"
#include "history/firstoutobserver.h"
#include "history/pollfeed.h"
#include "mqtt/displaypublisher.h"
#include "mqtt/statepublisher.h"
#include "shell/shell_fixture.h"
#ifdef QUVDIAG_WITH_SPARKPLUG
#include "mqtt/sparkplugmetrics.h"
#include "mqtt/sparkplugpublisher.h"
#include "sparkplug.pb.h"
#endif

namespace quv {
namespace {

using namespace std::chrono_literals;

class DisplayPublisherTest : public test::ShellTest, protected test::BrokerFixture {
protected:
    void SetUp() override
    {
        if (!startBroker()) return;
        subscriber = std::make_unique<test::TestSubscriber>(port);
    }
    // Three teach pendants (a type that hides input 7 here), node 2's external emergency stop
    // open or closed.
    void estop(bool open) { eStopImage(open, 15); }
    // The node states of the newest state message that satisfies pred.
    nlohmann::json newestState(const std::function<bool(const nlohmann::json&)>& pred)
    {
        nlohmann::json found;
        const auto until = std::chrono::steady_clock::now() + 8s;
        while (std::chrono::steady_clock::now() < until) {
            for (const auto& m : subscriber->heard()) {
                if (m.topic != "quvdiag/cell/state") continue;
                const auto j = nlohmann::json::parse(m.payload, nullptr, false);
                if (!j.is_discarded() && pred(j)) found = j;
            }
            if (!found.is_null()) return found;
            subscriber->waitFor("quvdiag/cell/state", {}, 100ms);
        }
        return found;
    }

    // The state messages heard so far.
    std::vector<nlohmann::json> statesHeard() const
    {
        std::vector<nlohmann::json> r;
        for (const auto& m : subscriber->heard())
            if (m.topic == "quvdiag/cell/state") r.push_back(nlohmann::json::parse(m.payload, nullptr, false));
        return r;
    }
    // A display over three nodes publishing through a publisher of timing, started, its first
    // state heard.
    void startPublishing(mqtt::PublisherTiming timing)
    {
        estop(false);
        make();
        polls = std::make_unique<history::PollFeed>(*display);
        mqtt::MqttSettings settings;
        settings.port = port;
        settings.clientId = "display-publisher-test";
        observer = std::make_unique<mqtt::DisplayPublisher>(std::make_unique<mqtt::StatePublisher>(settings, timing));
        polls->subscribe(*observer);
        display->InitQuv(true);
        polls->started();
        ASSERT_FALSE(newestState([](const nlohmann::json& j) { return j["nodeCount"] == 3; }).is_null()) << "nothing published at the start";
    }

    std::unique_ptr<test::TestSubscriber> subscriber;
    std::unique_ptr<history::PollFeed> polls;
    std::unique_ptr<mqtt::DisplayPublisher> observer;
};

TEST_F(DisplayPublisherTest, TheStateItsTilesShowGoesOutAtTheStartAndAfterAChange)
{
    std::string conf = test::completeConfiguration();
    const std::string hide = "[NodeTypeTPX]\r\nICON=TPX\r\nLABEL1=Teach pendant\r\nLABEL2=TPX\r\nNOTE=Note on TPX\r\nHIDE=";
    conf.replace(conf.find(hide), hide.size(), hide + "\"7,8\"");
    inst.writeFile(test::kConfigurationFile, conf);
    estop(false);
    make();
    history::PollFeed feed(*display);
    mqtt::MqttSettings settings;
    settings.port = port;
    settings.clientId = "display-publisher-test";
    mqtt::DisplayPublisher publisher(std::make_unique<mqtt::StatePublisher>(settings));
    feed.subscribe(publisher);
    display->InitQuv(true);
    feed.started();

    const auto states = [](const nlohmann::json& j) {
        std::vector<int> r;
        for (const auto& n : j["nodes"]) r.push_back(n["state"].get<int>());
        return r;
    };
    const nlohmann::json first = newestState([](const nlohmann::json& j) { return j["nodeCount"] == 3; });
    ASSERT_FALSE(first.is_null()) << "nothing published at the start";
    EXPECT_EQ(states(first), (std::vector<int>{0, 0, 0}));

    estop(true);
    ASSERT_TRUE(loop.tick(timer()));
    ASSERT_EQ(display->pollOutcome().outcome, PollOutcomeClass::ReadChanged);
    const nlohmann::json changed = newestState([&](const nlohmann::json& j) { return j["image"] != first["image"]; });
    ASSERT_FALSE(changed.is_null()) << "the changed read was not published";
    // The input is hidden for teach pendants: the tile stays ready, and so does the state sent.
    EXPECT_EQ(states(changed), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(display->form().QuvDiagNode(2).iIsError, 0);
}

// Polls that find nothing changed hand nothing new over, but the state still goes out again
// when it is due (here after 300 ms).
TEST_F(DisplayPublisherTest, UnchangedPollsSendTheStateAgainWhenItIsDue)
{
    mqtt::PublisherTiming timing;
    timing.unchangedEvery = 300ms;
    startPublishing(timing);
    const std::size_t before = statesHeard().size();
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (statesHeard().size() == before && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(loop.tick(timer()));
        ASSERT_EQ(display->pollOutcome().outcome, PollOutcomeClass::ReadUnchanged);
        subscriber->waitFor("quvdiag/cell/state", {}, 50ms);
    }
    const auto heard = statesHeard();
    ASSERT_GT(heard.size(), before) << "an unchanged state was never sent again";
    EXPECT_EQ(heard.back()["nodes"], heard[before - 1]["nodes"]);
}

// A tile that shows another label between two polls goes out with the next poll, though the
// read is the same and no repetition is due.
TEST_F(DisplayPublisherTest, ATileChangedBetweenPollsGoesOutWithTheNextPoll)
{
    startPublishing({});
    ASSERT_TRUE(loop.tick(timer()));
    display->form().QuvDiagNode(1).setSLABEL1("Relabelled");
    ASSERT_TRUE(loop.tick(timer()));
    ASSERT_EQ(display->pollOutcome().outcome, PollOutcomeClass::ReadUnchanged);
    const nlohmann::json relabelled = newestState([](const nlohmann::json& j) { return j["nodes"][0]["labels"][0] == "Relabelled"; });
    EXPECT_FALSE(relabelled.is_null()) << "the new label did not go out";
}

#ifdef QUVDIAG_WITH_SPARKPLUG
mqtt::spb::Payload decoded(const test::HeardMessage& m)
{
    mqtt::spb::Payload p;
    EXPECT_TRUE(p.ParseFromString(m.payload));
    return p;
}

// The edge node tells the same state as the JSON: the state the tile shows (its hidden input
// leaves the teach pendant ready), while the input itself is not ready.
TEST_F(DisplayPublisherTest, TheEdgeNodeTellsTheStateItsTilesShow)
{
    std::string conf = test::completeConfiguration();
    const std::string hide = "[NodeTypeTPX]\r\nICON=TPX\r\nLABEL1=Teach pendant\r\nLABEL2=TPX\r\nNOTE=Note on TPX\r\nHIDE=";
    conf.replace(conf.find(hide), hide.size(), hide + "\"7,8\"");
    inst.writeFile(test::kConfigurationFile, conf);
    estop(false);
    make();
    test::TestSubscriber births(port, "spBv1.0/#");
    ASSERT_TRUE(births.waitSubscribed());
    history::PollFeed feed(*display);
    mqtt::MqttSettings settings;
    settings.port = port;
    settings.clientId = "display-publisher-test";
    mqtt::DisplayPublisher publisher(std::make_unique<mqtt::StatePublisher>(settings),
                                     std::make_unique<mqtt::SparkplugPublisher>(settings, mqtt::SparkplugSettings{"hall2", "display-edge-test"}));
    feed.subscribe(publisher);
    display->InitQuv(true);
    feed.started();
    ASSERT_TRUE(births.waitFor("spBv1.0/hall2/DBIRTH/cell/circuit", {}, 8000ms));

    estop(true);
    ASSERT_TRUE(loop.tick(timer()));
    ASSERT_EQ(display->pollOutcome().outcome, PollOutcomeClass::ReadChanged);
    test::HeardMessage data;
    ASSERT_TRUE(births.waitFor("spBv1.0/hall2/DDATA/cell/circuit", {}, 8000ms, &data));
    // Node 2's input 7 changed; its state, as its tile shows it, did not.
    const mqtt::spb::Payload p = decoded(data);
    ASSERT_EQ(p.metrics_size(), 1);
    EXPECT_EQ(p.metrics(0).alias(), mqtt::nodeMetricAlias(2, 1 + 7));
    EXPECT_FALSE(p.metrics(0).boolean_value());
    EXPECT_EQ(display->form().QuvDiagNode(2).iIsError, 0);
}
#endif

// The first-out the publisher follows goes out with the state: the node whose tile dropped, and
// none again once acknowledged (a change without a new reading, sent at the next poll).
TEST_F(DisplayPublisherTest, TheFirstOutGoesOutWithTheStateAndAnAcknowledgeToo)
{
    configurationFile();
    eStopImage(false);
    make();
    history::PollFeed feed(*display);
    history::FirstOutObserver firstOut;
    feed.subscribe(firstOut);
    mqtt::MqttSettings settings;
    settings.port = port;
    settings.clientId = "display-publisher-first-out";
    mqtt::DisplayPublisher publisher(std::make_unique<mqtt::StatePublisher>(settings));
    publisher.followFirstOut(&firstOut);
    feed.subscribe(publisher);
    display->InitQuv(true);
    feed.started();
    const nlohmann::json first = newestState([](const nlohmann::json& j) { return j["nodeCount"] == 3; });
    ASSERT_FALSE(first.is_null()) << "nothing published at the start";
    EXPECT_EQ(first["firstOut"], nlohmann::json::array());

    eStopImage(true);
    ASSERT_TRUE(loop.tick(timer()));
    const nlohmann::json dropped = newestState([](const nlohmann::json& j) { return !j["firstOut"].empty(); });
    ASSERT_FALSE(dropped.is_null()) << "the first-out was not published";
    EXPECT_EQ(dropped["firstOut"], nlohmann::json::array({2}));
    EXPECT_EQ(dropped["nodes"][1]["state"], 1);

    // The node is still not ready: only the first-out tells this state from the one before.
    firstOut.acknowledge();
    ASSERT_TRUE(loop.tick(timer()));
    const nlohmann::json acknowledged =
        newestState([](const nlohmann::json& j) { return j["firstOut"].empty() && j["nodes"][1]["state"] == 1; });
    ASSERT_FALSE(acknowledged.is_null()) << "the acknowledge was not published";
}

}  // namespace
}  // namespace quv
