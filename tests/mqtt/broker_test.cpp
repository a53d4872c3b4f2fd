// The publisher against a real broker on 127.0.0.1 (skipped without mosquitto): what arrives,
// retained, the status and its last will, and a broker that is not there at first.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "common/quvtest.h"
#include "common/broker.h"
#include "common/mqtt_clients.h"
#include "mqtt/statepayload.h"
#include "mqtt/statepublisher.h"

namespace quv::mqtt {
namespace {

using quv::test::eventually;
using quv::test::HeardMessage;
using quv::test::TestBroker;
using quv::test::TestSubscriber;
const auto settingsFor = quv::test::clientSettings;

// Short retries, so that a broker that comes up late is found within the test's few seconds.
constexpr PublisherTiming kQuickRetries{std::chrono::milliseconds(50), std::chrono::milliseconds(200),
                                        std::chrono::milliseconds(60'000)};

CircuitState oneNode(const std::string& error)
{
    CircuitState s;
    s.readAt = std::chrono::system_clock::now();
    s.outcome = PollOutcomeClass::ReadChanged;
    s.outcomeReason = "read, changed";
    s.live = true;
    NodeState n;
    n.number = 1;
    n.typeName = "PWR";
    n.displayState = 1;
    n.inputs[6] = true;
    n.errorCount = 1;
    s.nodes = {n};
    s.errorProtocol = {0, 0, 0, 0, 0, 0, 0};
    s.errors = {error};
    return s;
}

// The broker is started by each test: one of them publishes before it runs.
class BrokerTest : public ::testing::Test, protected quv::test::BrokerFixture {
protected:
    void SetUp() override { makeBroker(); }
};

TEST_F(BrokerTest, AStateArrivesRetainedWithItsFieldsAndTheStatusIsOnline)
{
    ASSERT_TRUE(broker->start());
    TestSubscriber live(port);
    ASSERT_TRUE(live.connected());
    {
        StatePublisher publisher(settingsFor(port, "cellA"), kQuickRetries);
        // The subscriber may still be subscribing: the state is first heard live, and then a
        // subscriber that comes later must get it from the broker, retained.
        ASSERT_TRUE(live.waitFor("quvdiag/cellA/status", "online"));
        publisher.publish(oneNode("door open"));
        ASSERT_TRUE(live.waitFor("quvdiag/cellA/state"));

        TestSubscriber later(port);
        HeardMessage state, status;
        ASSERT_TRUE(later.waitFor("quvdiag/cellA/state", {}, std::chrono::milliseconds(4000), &state));
        ASSERT_TRUE(later.waitFor("quvdiag/cellA/status", {}, std::chrono::milliseconds(4000), &status));
        EXPECT_TRUE(state.retained);
        EXPECT_TRUE(status.retained);
        EXPECT_EQ(status.payload, "online");
        const auto j = nlohmann::json::parse(state.payload);
        EXPECT_EQ(j["schema"], kStateSchema);
        EXPECT_EQ(j["cell"], "cellA");
        EXPECT_EQ(j["outcome"]["class"], 2);
        EXPECT_EQ(j["outcome"]["name"], "read-changed");
        EXPECT_EQ(j["live"], true);
        EXPECT_EQ(j["nodeCount"], 1);
        EXPECT_EQ(j["nodes"][0]["type"], "PWR");
        EXPECT_EQ(j["nodes"][0]["inputs"][6], true);
        EXPECT_EQ(j["errors"][0], "door open");
        EXPECT_EQ(publisher.status().statesSent, 1u);
    }
    // A publisher that goes says goodbye itself.
    EXPECT_TRUE(live.waitFor("quvdiag/cellA/status", "offline"));
}

// An unchanged read is not sent again within the minute; a changed one is at once.
TEST_F(BrokerTest, OnlyChangedReadsAreSent)
{
    ASSERT_TRUE(broker->start());
    TestSubscriber live(port);
    StatePublisher publisher(settingsFor(port, "cellU"), kQuickRetries);
    publisher.publish(oneNode("a"));
    ASSERT_TRUE(eventually([&] { return publisher.status().statesSent == 1; }));
    CircuitState again = oneNode("a");
    again.readAt += std::chrono::seconds(1);
    publisher.publish(again);
    publisher.publish(oneNode("b"));
    ASSERT_TRUE(eventually([&] { return publisher.status().statesSent == 2; }));
    EXPECT_TRUE(eventually([&] {
        HeardMessage last;
        return live.waitFor("quvdiag/cellU/state", {}, std::chrono::milliseconds(0), &last) &&
               nlohmann::json::parse(last.payload)["errors"][0] == "b";
    }));
    EXPECT_EQ(publisher.status().statesSent, 2u);
}

TEST_F(BrokerTest, APublisherThatIsKilledIsMarkedOfflineByItsLastWill)
{
    ASSERT_TRUE(broker->start());
    // The child is forked while this process has no other thread yet: a fork beside the
    // subscriber's network thread may copy a lock that thread holds, and the child then hangs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StatePublisher publisher(settingsFor(port, "cellK"), kQuickRetries);
        publisher.publish(oneNode("x"));
        for (;;) ::pause();
    }
    // "online" is retained, so a subscriber that comes after the child's connection still hears it.
    TestSubscriber live(port);
    const bool online = live.connected() && live.waitFor("quvdiag/cellK/status", "online");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(online);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(live.waitFor("quvdiag/cellK/status", "offline"));
    // The offline mark is retained, for whoever looks later.
    TestSubscriber later(port);
    HeardMessage heard;
    ASSERT_TRUE(later.waitFor("quvdiag/cellK/status", {}, std::chrono::milliseconds(4000), &heard));
    EXPECT_EQ(heard.payload, "offline");
    EXPECT_TRUE(heard.retained);
}

// No broker yet: publish returns at once, only the newest read waits, and it arrives once the
// broker is up.
TEST_F(BrokerTest, ABrokerThatIsDownAtStartGetsTheNewestStateWhenItComesUp)
{
    StatePublisher publisher(settingsFor(port, "cellD"), kQuickRetries);
    EXPECT_TRUE(quv::test::returnsPromptly([&] {
        for (const char* e : {"first", "second", "third"}) publisher.publish(oneNode(e));
    }));
    EXPECT_FALSE(publisher.status().connected);
    EXPECT_EQ(publisher.status().statesReplaced, 2u);

    ASSERT_TRUE(broker->start());
    TestSubscriber live(port);
    HeardMessage state;
    ASSERT_TRUE(live.waitFor("quvdiag/cellD/state", {}, std::chrono::milliseconds(4000), &state));
    EXPECT_EQ(nlohmann::json::parse(state.payload)["errors"][0], "third");
    EXPECT_TRUE(live.waitFor("quvdiag/cellD/status", "online"));
    EXPECT_TRUE(publisher.status().connected);
    EXPECT_EQ(publisher.status().statesSent, 1u);
}

// Without a broker every accepted read waits, so the replaced count tells what publish took:
// an unchanged read is taken again only once unchangedEvery has passed.
TEST(StatePublisherSetup, AnUnchangedReadIsTakenAgainOnlyAfterItsInterval)
{
    const struct {
        std::chrono::milliseconds every;
        uint64_t replaced;
    } cases[] = {{std::chrono::milliseconds(60'000), 0}, {std::chrono::milliseconds(0), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.every.count());
        PublisherTiming timing = kQuickRetries;
        timing.unchangedEvery = c.every;
        // Port 9 on loopback: nobody answers, nothing leaves the machine.
        StatePublisher publisher(settingsFor(9, "cellI"), timing);
        CircuitState s = oneNode("same");
        publisher.publish(s);
        s.readAt += std::chrono::seconds(1);
        publisher.publish(s);
        EXPECT_EQ(publisher.status().statesReplaced, c.replaced);
        EXPECT_FALSE(publisher.status().settled);
    }
}

// A cell that is no topic level of at most 64 bytes is refused before anything connects: a
// watcher would refuse every message of it.
TEST(StatePublisherSetup, ACellNameTheWatchersRefuseIsRefused)
{
    EXPECT_TRUE(quv::test::failsWith([&] { StatePublisher publisher(settingsFor(9, std::string(65, 'c'))); }, errInvalidProperty,
                                     ::testing::HasSubstr("65 bytes")));
    EXPECT_TRUE(quv::test::failsWith([&] { StatePublisher publisher(settingsFor(9, "a/b")); }, errInvalidProperty,
                                     ::testing::HasSubstr("a/b")));
    StatePublisher longest(settingsFor(9, std::string(64, 'c')), kQuickRetries, [](const std::string&) {});
    EXPECT_FALSE(longest.status().connected);
}

// A TLS setting that cannot be used must not turn into a connection in the clear.
TEST(StatePublisherSetup, ACaFileThatCannotBeReadFailsInsteadOfConnectingPlain)
{
    quv::test::TempFolder folder;
    MqttSettings s = settingsFor(1883, "cellT");
    s.caFile = folder.path() / "missing-ca.pem";
    EXPECT_TRUE(quv::test::failsWith([&] { StatePublisher publisher(s); }, errInvalidProperty, "missing-ca.pem"));
}

}  // namespace
}  // namespace quv::mqtt
