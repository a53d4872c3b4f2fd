// The plant watcher against a real broker on 127.0.0.1 (skipped without mosquitto), watching
// simulated cells that publish as processes of their own (quvdiag-cli publish --sim): both cells
// appear, a killed one goes offline by its last will, a restarted broker brings everything
// back, and junk on a state topic is logged and ignored.
#include <mosquitto.h>
#include <unistd.h>

#include <mutex>

#include "common/quvtest.h"
#include "common/broker.h"
#include "mqtt/cell_process.h"
#include "common/mqtt_clients.h"
#include "mqtt/celltable.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/statepayload.h"
#include "mqtt/statereader.h"

namespace quv::mqtt {
namespace {

using namespace std::chrono_literals;
using quv::test::CellProcess;
using quv::test::eventually;
using quv::test::simulatedCell;
using quv::test::publishRaw;
using ::testing::HasSubstr;
using Lines = quv::test::LogLines;

// The short delays let tests that wait for repeated failures or a reconnect finish quickly.
constexpr WatcherTiming kQuickRetries{50ms, 200ms, 150s};
// A publisher process retries after 0.5 s, doubling: a broker back within a second or two is
// found again within a few seconds.
constexpr auto kReconnectLimit = 15s;

// The example cell's image with both doors closed and robot 2's drives on: every node ready.
const std::string kAllReady =
    "\"Example cell, all ready\"\r\nNodes=10\r\n0,0,0,0\r\n0,255,1,247,255,15\r\n1,255,1,247,255,10\r\n"
    "2,255,1,247,255,14\r\n3,255,1,247,255,6\r\n4,255,1,247,255,5\r\n5,255,1,247,255,8\r\n6,255,1,247,255,10\r\n"
    "7,255,1,247,255,9\r\n8,255,1,247,255,7\r\n9,255,1,247,255,11\r\n0,0,0,0,0,0\r\n";

// The client id is fixed, and an MQTT broker drops the older connection when a second one uses the
// same id. A test must therefore not run two of these watchers at once against one broker.
MqttSettings watcherSettings(int port)
{
    MqttSettings s;
    s.port = port;
    s.clientId = "quvdiag-test-plant";
    return s;
}

class PlantWatcherTest : public ::testing::Test, protected quv::test::BrokerFixture {
protected:
    void SetUp() override
    {
        if (!startBroker()) return;
        mosquitto_lib_init();
    }

    std::unique_ptr<PlantWatcher> watcher()
    {
        // The log callback holds a pointer to the fixture, so the watcher must not outlive the
        // test. As a local of the test body it is gone before the fixture's members are.
        return std::make_unique<PlantWatcher>(watcherSettings(port), kQuickRetries, [this](const std::string& l) { log.add(l); });
    }
    // The cell's summary once pred holds for it, within limit.
    std::optional<CellSummary> once(const PlantWatcher& w, const std::string& cell,
                                    const std::function<bool(const CellSummary&)>& pred,
                                    std::chrono::milliseconds limit = std::chrono::milliseconds(8000))
    {
        // The sample that pred accepted is the one returned, so the caller checks exactly that
        // summary and not a later one.
        std::optional<CellSummary> s;
        eventually(
            [&] {
                s = w.summaryOf(cell);
                return s && pred(*s);
            },
            limit);
        // After a timeout s still holds the last sample, which did not satisfy pred; asking again
        // turns that case into nullopt.
        return s && pred(*s) ? s : std::nullopt;
    }
    // Status and state come on separate topics, so a cell can be online while its nodes are still
    // unknown and nodeCount is 0.
    static bool onlineWithState(const CellSummary& s) { return s.presence == CellPresence::Online && s.nodeCount > 0; }

    quv::test::TempFolder folder{"quvdiag-plant"};
    Lines log;
};

TEST_F(PlantWatcherTest, TwoCellsAppearWithTheirWorstStateAndAKilledOneGoesOffline)
{
    auto w = watcher();
    uint64_t changes = 0;
    std::mutex changesMutex;
    w->setChangedHandler([&](const WatcherChange&) {
        std::lock_guard lock(changesMutex);
        ++changes;
    });
    CellProcess a(simulatedCell(folder.path(), "hall1-1", port));
    CellProcess b(simulatedCell(folder.path(), "hall1-2", port, kAllReady));
    ASSERT_TRUE(a.running() && b.running());

    const auto sa = once(*w, "hall1-1", onlineWithState);
    const auto sb = once(*w, "hall1-2", onlineWithState);
    ASSERT_TRUE(sa) << log.all();
    ASSERT_TRUE(sb) << log.all();
    // The example: door 2 open and robot 2's drives off leave nodes not ready.
    EXPECT_EQ(sa->nodeCount, 10);
    EXPECT_EQ(sa->worstState, 1);
    EXPECT_GT(sa->notReady, 0);
    EXPECT_TRUE(sa->live);
    EXPECT_EQ(sb->worstState, 0);
    EXPECT_EQ(sb->notReady, 0);
    EXPECT_TRUE(sa->lastStateAt);
    const auto all = w->cells();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].cell, "hall1-1");  // the worse one first
    const auto state = w->newestState("hall1-1");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state.image.size(), 4u + 6 * 10 + 6);
    EXPECT_EQ(state->state.nodes[0].labels[0].empty(), false);
    EXPECT_TRUE(w->status().connected);
    EXPECT_EQ(w->status().rejected, 0u);
    {
        std::lock_guard lock(changesMutex);
        EXPECT_GE(changes, 4u);  // the connection, two statuses, two states
    }
    EXPECT_GE(w->generation(), 4u);

    a.kill9();
    const auto gone = once(*w, "hall1-1", [](const CellSummary& s) { return s.presence == CellPresence::Offline; });
    ASSERT_TRUE(gone) << log.all();
    EXPECT_EQ(gone->nodeCount, 10);  // the newest state stays known
    EXPECT_EQ(w->summaryOf("hall1-2")->presence, CellPresence::Online);
    EXPECT_EQ(w->cells()[0].cell, "hall1-1");
}

TEST_F(PlantWatcherTest, AfterABrokerRestartPublishersAndWatcherReconnectWithFreshStates)
{
    auto w = watcher();
    CellProcess a(simulatedCell(folder.path(), "hall2-1", port));
    CellProcess b(simulatedCell(folder.path(), "hall2-2", port, kAllReady));
    const auto sa = once(*w, "hall2-1", onlineWithState);
    const auto sb = once(*w, "hall2-2", onlineWithState);
    ASSERT_TRUE(sa && sb) << log.all();

    // Without persistence the restarted broker knows nothing: what the watcher sees afterwards
    // was sent anew.
    broker->stop();
    // The loss must be seen before the broker starts again. Otherwise the wait for connected below
    // could pass at once on the old connection's flag.
    ASSERT_TRUE(eventually([&] { return !w->status().connected; }, 5s));
    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(eventually([&] { return w->status().connected; }, kReconnectLimit)) << log.all();
    for (const CellSummary& before : {*sa, *sb}) {
        SCOPED_TRACE(before.cell);
        // An online summary with nodes could still be the one from before the restart, so only a
        // newer lastHeard proves that the cell was heard again.
        const auto after = once(
            *w, before.cell, [&](const CellSummary& s) { return onlineWithState(s) && s.lastHeard > before.lastHeard; },
            kReconnectLimit);
        ASSERT_TRUE(after) << log.all();
        EXPECT_EQ(after->worstState, before.worstState);
    }
    EXPECT_TRUE(log.contains("lost the MQTT broker 127.0.0.1:" + std::to_string(port))) << log.all();
    EXPECT_GE(w->status().connectFailures, 1u);
}

TEST_F(PlantWatcherTest, MalformedAndOversizedMessagesAreLoggedAndIgnored)
{
    auto w = watcher();
    CellProcess a(simulatedCell(folder.path(), "hall3-1", port));
    const auto before = once(*w, "hall3-1", onlineWithState);
    ASSERT_TRUE(before) << log.all();
    // Taken before the junk is sent, to show afterwards that none of it was counted as accepted.
    const uint64_t accepted = w->status().accepted;

    ASSERT_TRUE(publishRaw(port, "quvdiag/x/state", "{\"schema\":1,"));
    // One byte over the limit. Spaces alone are no JSON either, but the log line expected below is
    // the one about size, so the length is judged before the text is parsed.
    ASSERT_TRUE(publishRaw(port, "quvdiag/x/state", std::string(kStatePayloadLimit + 1, ' ')));
    ASSERT_TRUE(publishRaw(port, "quvdiag/x/status", "maybe"));
    // publishRaw returns without knowing whether the watcher has the message, so the count is
    // waited for. It also guarantees that all three were handled before the checks that follow.
    ASSERT_TRUE(eventually([&] { return w->status().rejected == 3; }, 5s)) << log.all();
    EXPECT_TRUE(log.contains("ignored message on quvdiag/x/state: the payload is not JSON")) << log.all();
    EXPECT_TRUE(log.contains("ignored message on quvdiag/x/state: the payload has 65537 bytes, more than 65536")) << log.all();
    EXPECT_TRUE(log.contains("ignored message on quvdiag/x/status: the status is neither online nor offline")) << log.all();
    // No real cell is called x, so this shows that a refused message does not create an entry.
    EXPECT_FALSE(w->summaryOf("x"));
    EXPECT_EQ(w->status().accepted, accepted);
    const auto after = w->summaryOf("hall3-1");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->presence, CellPresence::Online);
    EXPECT_EQ(after->worstState, before->worstState);
    EXPECT_EQ(w->cells().size(), 1u);
}

// A cell name of more than 64 bytes is refused with a line that does not repeat it whole; one of
// 64 is taken.
TEST_F(PlantWatcherTest, ACellNameOver64BytesIsRefusedAndLogged)
{
    auto w = watcher();
    ASSERT_TRUE(eventually([&] { return w->status().connected; }, 5s)) << log.all();
    const std::string longest(64, 'l'), tooLong(65, 'x'), far(1000, 'y');
    ASSERT_TRUE(publishRaw(port, {{"quvdiag/" + tooLong + "/status", "online"},
                                  {"quvdiag/" + far + "/status", "online"},
                                  {"quvdiag/" + longest + "/status", "online"}}));
    ASSERT_TRUE(eventually([&] { return w->summaryOf(longest) && w->status().rejected == 2; }, 5s)) << log.all();
    EXPECT_TRUE(log.contains("ignored message on quvdiag/" + tooLong + "/status: the cell name has 65 bytes, more than 64"))
        << log.all();
    // The topic in the line is cut: the name is not repeated whole.
    EXPECT_TRUE(log.contains("ignored message on quvdiag/" + far.substr(0, 120) +
                             "... (1015 bytes): the cell name has 1000 bytes, more than 64"))
        << log.all();
    EXPECT_EQ(w->cells().size(), 1u);
}

// Retained junk of a thousand cells that are all offline fills the table; a live cell that
// comes then takes the place of one of them, and says so.
TEST_F(PlantWatcherTest, AtTheCellCapAnOfflineCellMakesRoomForALiveOne)
{
    std::vector<std::pair<std::string, std::string>> junk;
    for (std::size_t i = 0; i < kCellLimit; ++i) junk.emplace_back("quvdiag/junk" + std::to_string(i) + "/status", "offline");
    ASSERT_TRUE(publishRaw(port, junk, true));
    auto w = watcher();
    ASSERT_TRUE(eventually([&] { return w->cells().size() == kCellLimit; }, 10s)) << w->cells().size();
    CellProcess live(simulatedCell(folder.path(), "hall5-1", port));
    ASSERT_TRUE(once(*w, "hall5-1", onlineWithState)) << log.all();
    EXPECT_EQ(w->cells().size(), kCellLimit);
    EXPECT_TRUE(log.contains("to make room for a new one: at most 1000 cells are kept")) << log.all();
    EXPECT_TRUE(log.contains("(offline, last heard ")) << log.all();
    EXPECT_FALSE(log.contains("more than 1000 cells")) << log.all();
}

// A deleted retained state (an empty retained message) removes the cell's state.
TEST_F(PlantWatcherTest, ADeletedRetainedStateRemovesTheCellsState)
{
    auto w = watcher();
    {
        // The inner block ends the publisher process while its retained state stays at the broker.
        CellProcess a(simulatedCell(folder.path(), "hall4-1", port));
        ASSERT_TRUE(once(*w, "hall4-1", onlineWithState)) << log.all();
    }
    // Only once the cell is offline can the deletion last, because a running publisher could send
    // its state again.
    ASSERT_TRUE(once(*w, "hall4-1", [](const CellSummary& s) { return s.presence == CellPresence::Offline; }));
    mosquitto* m = mosquitto_new(nullptr, true, nullptr);
    ASSERT_TRUE(m);
    ASSERT_EQ(mosquitto_connect(m, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
    // An empty payload with the retain flag makes the broker drop the stored message, and
    // subscribers already connected still receive the empty one. That is how the watcher learns of
    // the deletion.
    mosquitto_publish(m, nullptr, "quvdiag/hall4-1/state", 0, nullptr, 1, true);
    for (int i = 0; i < 10; ++i) mosquitto_loop(m, 20, 1);
    mosquitto_disconnect(m);
    mosquitto_destroy(m);
    EXPECT_TRUE(eventually([&] { return !w->newestState("hall4-1"); }, 5s));
    // The cell itself stays listed: its presence comes from the status topic, which was not
    // touched, and only the node data is gone.
    const auto s = w->summaryOf("hall4-1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->nodeCount, 0);
    EXPECT_EQ(s->presence, CellPresence::Offline);
}

// What the changed handler hears, from the watcher's thread.
class ToldChanges {
public:
    std::function<void(const WatcherChange&)> handler()
    {
        return [this](const WatcherChange& c) {
            std::lock_guard lock(mutex_);
            told_.push_back(c);
        };
    }
    std::vector<WatcherChange> all() const
    {
        std::lock_guard lock(mutex_);
        return told_;
    }
    // Each change of cell in the order told: its summary, or nullopt where it was forgotten.
    std::vector<std::optional<CellSummary>> of(const std::string& cell) const
    {
        std::vector<std::optional<CellSummary>> r;
        for (const WatcherChange& c : all())
            for (const CellChange& cc : c.cells)
                if (cc.cell == cell) r.push_back(cc.summary);
        return r;
    }

private:
    mutable std::mutex mutex_;
    std::vector<WatcherChange> told_;
};

CircuitState withNotReady(int notReady, std::chrono::system_clock::time_point readAt)
{
    CircuitState s;
    s.readAt = readAt;
    s.outcome = PollOutcomeClass::ReadChanged;
    s.live = true;
    for (int16_t nr = 1; nr <= 8; ++nr) {
        NodeState n;
        n.number = nr;
        n.typeName = "PWR";
        n.displayState = nr <= notReady ? 1 : 0;
        s.nodes.push_back(n);
    }
    return s;
}

// Every message taken is one change, told with the summary it left, in the order the broker
// delivered them, however close together: a burst of one cell's states, then its state and its
// status deleted. Generations rise by one from change to change, and a snapshot tells the
// generation it holds.
TEST_F(PlantWatcherTest, TheChangedHandlerHearsEachChangeWithItsCellsSummaryInOrder)
{
    auto w = watcher();
    ToldChanges told;
    w->setChangedHandler(told.handler());
    ASSERT_TRUE(eventually([&] { return w->status().connected; }, 5s)) << log.all();
    ASSERT_TRUE(publishRaw(port, "quvdiag/burst/status", "online", true));
    ASSERT_TRUE(eventually([&] { return told.of("burst").size() == 1; }, 5s)) << log.all();

    const auto base = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045));
    std::vector<std::pair<std::string, std::string>> burst;
    for (int k = 0; k < 30; ++k) burst.emplace_back("quvdiag/burst/state", statePayload("burst", withNotReady(k % 9, base + k * 1s)));
    burst.emplace_back("quvdiag/burst/state", "");   // the retained state deleted
    burst.emplace_back("quvdiag/burst/status", "");  // and the status: the cell is forgotten
    ASSERT_TRUE(publishRaw(port, burst));
    ASSERT_TRUE(eventually([&] { return told.of("burst").size() == 1 + burst.size(); }, 5s)) << told.of("burst").size();

    const auto changes = told.of("burst");
    ASSERT_TRUE(changes[0]);
    EXPECT_EQ(changes[0]->presence, CellPresence::Online);
    EXPECT_EQ(changes[0]->nodeCount, 0);
    for (int k = 0; k < 30; ++k) {
        SCOPED_TRACE(k);
        const auto& c = changes[static_cast<std::size_t>(1 + k)];
        ASSERT_TRUE(c);
        EXPECT_EQ(c->presence, CellPresence::Online);
        EXPECT_EQ(c->notReady, k % 9);
        EXPECT_EQ(c->worstState, k % 9 > 0 ? 1 : 0);
        EXPECT_EQ(c->nodeCount, 8);
        EXPECT_EQ(c->lastStateAt, base + k * 1s);
    }
    ASSERT_TRUE(changes[31]) << "the status still known";
    EXPECT_EQ(changes[31]->nodeCount, 0);
    EXPECT_FALSE(changes[31]->lastStateAt);
    EXPECT_FALSE(changes[32]) << "forgotten";

    const std::vector<WatcherChange> all = told.all();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().connected, std::optional<bool>(true)) << "the connection first";
    EXPECT_TRUE(all.front().cells.empty());
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_EQ(all[i].generation, all[i - 1].generation + 1) << i;
    const PlantSnapshot plant = w->snapshot();
    EXPECT_EQ(plant.generation, all.back().generation);
    EXPECT_TRUE(plant.connected);
    EXPECT_TRUE(plant.cells.empty());
    EXPECT_EQ(w->generation(), plant.generation);
}

// A cell going stale, and a state bringing it back, are changes of that cell, told within the
// half second the watcher looks in.
TEST_F(PlantWatcherTest, ACellGoingStaleIsAChangeOfThatCell)
{
    quv::test::TestClock clock;
    auto w = std::make_unique<PlantWatcher>(watcherSettings(port), kQuickRetries, log.sink(), &clock);
    ToldChanges told;
    w->setChangedHandler(told.handler());
    const auto readAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045));
    ASSERT_TRUE(publishRaw(port, {{"quvdiag/quiet/status", "online"}, {"quvdiag/quiet/state", statePayload("quiet", withNotReady(1, readAt))}},
                           true));
    ASSERT_TRUE(eventually([&] { return told.of("quiet").size() == 2; }, 5s)) << log.all();
    EXPECT_EQ(told.of("quiet").back()->presence, CellPresence::Online);

    clock.now += kQuickRetries.staleAfter;
    ASSERT_TRUE(eventually([&] { return told.of("quiet").size() == 3; }, 5s));
    const auto stale = told.of("quiet").back();
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->presence, CellPresence::Stale);
    EXPECT_EQ(stale->notReady, 1) << "the newest state stays known";
    EXPECT_EQ(told.all().back().cells.size(), 1u);

    ASSERT_TRUE(publishRaw(port, "quvdiag/quiet/state", statePayload("quiet", withNotReady(0, readAt + 1s))));
    ASSERT_TRUE(eventually([&] { return told.of("quiet").size() >= 4; }, 5s));
    EXPECT_EQ(told.of("quiet")[3]->presence, CellPresence::Online);
    EXPECT_EQ(told.of("quiet")[3]->notReady, 0);
}

TEST(PlantWatcherSetup, NoBrokerNeitherBlocksNorThrowsAndTlsThatCannotBeSetUpFails)
{
    // Port 9 on loopback: nobody answers.
    Lines log;
    {
        // The inner block also destroys the watcher while no broker answers, and that must not
        // hang either.
        PlantWatcher w(watcherSettings(9), kQuickRetries, [&](const std::string& l) { log.add(l); });
        // Both queries must answer from what the watcher already holds and not wait for the
        // network.
        EXPECT_TRUE(quv::test::returnsPromptly([&] {
            EXPECT_TRUE(w.cells().empty());
            EXPECT_FALSE(w.newestState("a"));
        }));
        // A second failure shows that the watcher tries again after the first.
        EXPECT_TRUE(eventually([&] { return w.status().connectFailures >= 2; }));
        EXPECT_FALSE(w.status().connected);
    }
    EXPECT_TRUE(log.contains("cannot reach the MQTT broker 127.0.0.1:9")) << log.all();

    quv::test::TempFolder folder;
    MqttSettings s = watcherSettings(1883);
    s.caFile = folder.path() / "missing-ca.pem";
    // A missing certificate file cannot be cured by retrying, so the constructor throws at once,
    // and no broker is needed on the port.
    EXPECT_TRUE(quv::test::failsWith([&] { PlantWatcher w(s); }, errInvalidProperty, "missing-ca.pem"));
}

}  // namespace
}  // namespace quv::mqtt
