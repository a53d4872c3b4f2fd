// Publishing as an observer of a display's polls, against a real broker: the state goes out at
// the start and after a changed read, and the state of each node is the one its tile shows
// (its node type's hidden inputs left out), not every input counted.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "common/broker.h"
#include "common/complete_configuration.h"
#include "history/pollfeed.h"
#include "mqtt/displaypublisher.h"
#include "mqtt/statepublisher.h"
#include "shell/shell_fixture.h"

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

    std::unique_ptr<test::TestSubscriber> subscriber;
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

}  // namespace
}  // namespace quv
