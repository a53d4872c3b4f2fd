// The historian between a real broker and each database: a cell whose node 2 drops, node 4 after
// it, both back, kept in order with node 2 alone first-out; the historian killed and started
// again loses nothing the broker kept for it; what history and top print of it.
#include <signal.h>

#include <fstream>

#include "cell_states.h"
#include "common/broker.h"
#include "common/mqtt_clients.h"
#include "historian/historian.h"
#include "mqtt/cell_process.h"
#include "mqtt/statepublisher.h"
#include "store_fixture.h"

namespace quv::test {
namespace {

using historian::StoredEvent;
using namespace std::chrono_literals;

constexpr const char* kCell = "hall1-cell1";

class HistorianTest : public StoreFixture, protected BrokerFixture {
protected:
    void SetUp() override { ready = startBroker() && makeDatabase(); }

    historian::HistorianSetup setup() const
    {
        historian::HistorianSetup s;
        s.database = url;
        s.batchEvery = 50ms;
        s.timing = {100ms, 500ms, 150s, 2s};
        return s;
    }
    // The events kept so far, the presence changes left out (their times are the historian's).
    std::vector<StoredEvent> keptChanges() const
    {
        std::vector<StoredEvent> changes;
        for (StoredEvent& e : open(historian::HistoryStore::Use::Query)->events({}))
            if (e.event.input != historian::kInputPresence) changes.push_back(std::move(e));
        return changes;
    }
    bool keeps(std::size_t changes) const
    {
        return eventually([&] { return keptChanges().size() >= changes; }, 10000ms);
    }
    // A settings file for quvdiag-cli historian and history on the test's broker and database.
    std::filesystem::path settingsFile() const
    {
        return folder.write("quvdiag.conf", "[Platform]\nCatalogues=" + std::string(QUVDIAG_SOURCE_DIR) +
                                                "/data/lang\n[MQTT]\nHost=127.0.0.1\nPort=" + std::to_string(port) +
                                                "\nClientId=quvdiag-test-" + std::to_string(::getpid()) +
                                                "\n[History]\nDatabase=" + (url.kind == historian::StoreKind::Sqlite
                                                                                ? "sqlite:" + url.path.string()
                                                                                : url.conninfo) +
                                                "\n");
    }
    std::vector<std::string> cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {QUVDIAG_CLI_PATH, "--config", settingsFile().string()});
        return args;
    }
    // What a run of quvdiag-cli prints, and its exit status.
    std::pair<std::string, int> run(const std::vector<std::string>& args) const
    {
        ChildProcess p(cli(args));
        std::string out = p.readUntil("\x01", 30s);
        return {out, p.exitStatus(30s).value_or(-1)};
    }

    bool ready = false;
    LogLines log;
};

TEST_P(HistorianTest, KeepsEveryChangeInOrderWithTheFirstOutNode)
{
    if (!ready) return;
    historian::Historian h(clientSettings(port, "historian"), setup(), log.sink());
    ASSERT_TRUE(eventually([&] { return h.status().connected; }, 10000ms)) << log.all();
    ASSERT_TRUE(publishRaw(port, {{statusTopic(kCell), "online"}, {stateTopic(kCell), payloadOf({.atMs = 0})}}, true));
    ASSERT_TRUE(eventually([&] { return !open()->cellMemories().empty(); }, 10000ms)) << log.all();
    ASSERT_TRUE(publishRaw(port, {
                                     {stateTopic(kCell), payloadOf({.atMs = 1000, .notReady = {{2, 7}}, .firstOut = {2}})},
                                     {stateTopic(kCell), payloadOf({.atMs = 1600, .notReady = {{2, 7}, {4, 7}}, .firstOut = {2}})},
                                     {stateTopic(kCell), payloadOf({.atMs = 2600})},
                                 }));
    ASSERT_TRUE(keeps(5)) << log.all();
    const std::vector<StoredEvent> expected = {
        stored(kCell, 1000, 2, 7, 0, 1, 1, true),
        stored(kCell, 1600, 4, 7, 0, 1, 1),
        stored(kCell, 2600, 2, 7, 1, 0, 0),
        stored(kCell, 2600, 4, 7, 1, 0, 0),
        stored(kCell, 2600, 2, historian::kInputFirstOut, 1, 0, 0),
    };
    EXPECT_EQ(keptChanges(), expected);
    const auto all = open()->events({.node = 0});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].event.input, historian::kInputPresence);
    EXPECT_EQ(all[0].event.newValue, static_cast<int16_t>(mqtt::CellPresence::Online));
    const std::vector<historian::DropCount> drops = {{kCell, 2, 7, 1}, {kCell, 4, 7, 1}};
    EXPECT_EQ(open()->drops({}), drops);

    // history prints them in English, first-out marked; top counts the drops.
    const auto [csv, rc] = run({"history", "--cell", kCell, "--node", "2"});
    EXPECT_EQ(rc, 0) << csv;
    EXPECT_EQ(csv,
              "time,cell,node,input,old,new,state,first_out\r\n"
              "2026-12-26T09:00:01.000Z,hall1-cell1,2,External e-stop,0,1,1,1\r\n"
              "2026-12-26T09:00:02.600Z,hall1-cell1,2,External e-stop,1,0,0,0\r\n"
              "2026-12-26T09:00:02.600Z,hall1-cell1,2,first-out,1,0,0,0\r\n");
    const auto [top, topRc] = run({"history", "top", "--since", "2026-12-26"});
    EXPECT_EQ(topRc, 0) << top;
    EXPECT_EQ(top, "cell,node,input,drops\r\nhall1-cell1,2,External e-stop,1\r\nhall1-cell1,4,External e-stop,1\r\n");
}

// The historian's session outlives it at the broker: what the cell's publisher sends (QoS 1)
// while the historian is dead is handed over when it is back, and compared with the last state
// it stored. Nothing is lost, nothing is kept twice.
TEST_P(HistorianTest, KilledAndStartedAgainLosesNothingTheBrokerKept)
{
    if (!ready) return;
    mqtt::StatePublisher cell(clientSettings(port, kCell), {50ms, 200ms, 60s, 2s}, log.sink());
    const auto publish = [&](const CellState& c) {
        std::string why;
        const auto r = mqtt::readStatePayload(payloadOf(c), c.cell, why);
        ASSERT_TRUE(r) << why;
        cell.publish(r->state);
        ASSERT_TRUE(cell.settle(10000ms));
    };
    publish({.atMs = 0});
    auto first = std::make_unique<ChildProcess>(cli({"historian"}));
    ASSERT_TRUE(eventually([&] { return !open()->cellMemories().empty(); }, 20000ms)) << first->readUntil("\x01", 1s);
    publish({.atMs = 1000, .notReady = {{2, 7}}});
    ASSERT_TRUE(keeps(1));

    ::kill(first->pid(), SIGKILL);
    EXPECT_EQ(first->exitStatus(10s), 128 + SIGKILL);
    publish({.atMs = 1600, .notReady = {{2, 7}, {4, 3}}});
    publish({.atMs = 2600});

    ChildProcess second(cli({"historian"}));
    ASSERT_TRUE(keeps(4)) << second.readUntil("\x01", 1s);
    const std::vector<StoredEvent> expected = {
        stored(kCell, 1000, 2, 7, 0, 1, 1),
        stored(kCell, 1600, 4, 3, 0, 1, 1),
        stored(kCell, 2600, 2, 7, 1, 0, 0),
        stored(kCell, 2600, 4, 3, 1, 0, 0),
    };
    EXPECT_EQ(keptChanges(), expected);
    // Stopped as a service is: it writes what waits and says what it did.
    EXPECT_EQ(second.terminate(10s), 0);
    const std::string said = second.readUntil("\x01", 5s);
    EXPECT_THAT(said, ::testing::HasSubstr("\"waiting\":0"));
    EXPECT_EQ(keptChanges(), expected);
}

// The cell as a plant has it: quvdiag-cli publish on a copy of the example cell (nodes 7 and 9 not
// ready from the start), its simulation file changed by quvdiag-cli play. Node 2 drops, node 4
// 0.6 s later, both come back; the historian, killed with SIGKILL, misses node 4 dropping and
// coming back again, and is started again.
class HistorianCellTest : public HistorianTest {
protected:
    // Plays scenario into the cell's simulation file, to its end.
    bool play(const std::filesystem::path& cellSettings, const std::string& scenario) const
    {
        const std::filesystem::path file = folder.write("steps-" + std::to_string(++plays_) + ".scn", scenario);
        ChildProcess p({QUVDIAG_CLI_PATH, "--config", cellSettings.string(), "play", file.string()});
        return p.exitStatus(30s) == 0;
    }
    mutable int plays_ = 0;
};

// Both channels of a node's first input byte, bit 1: its external e-stop.
std::string eStop(double at, int node, bool open)
{
    std::string s;
    for (const char* field : {"a1", "b1", "b2"})
        s += "at " + std::to_string(at) + " node " + std::to_string(node) + " " + field + " bit 1 " + (open ? "off" : "on") + "\n";
    return s;
}

TEST_P(HistorianCellTest, APublishingCellsDropsInOrderWithTheFirstOutAndNothingLostOverARestart)
{
    if (!ready) return;
    const std::filesystem::path cell = simulatedCell(folder.path(), kCell, port);
    auto first = std::make_unique<ChildProcess>(cli({"historian"}));
    CellProcess publisher(cell);
    ASSERT_TRUE(publisher.running());
    // The cell's first state is its baseline.
    ASSERT_TRUE(eventually([&] { return !open()->cellMemories().empty() && open()->cellMemories()[0].image; }, 20000ms))
        << first->readUntil("\x01", 1s);
    ASSERT_TRUE(play(cell, eStop(0.5, 2, true) + eStop(1.1, 4, true) + eStop(2.1, 2, false) + eStop(2.1, 4, false)));
    ASSERT_TRUE(keeps(4)) << first->readUntil("\x01", 1s);

    const auto [csv, rc] = run({"history", "--cell", kCell, "--since", "-1h"});
    EXPECT_EQ(rc, 0) << csv;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        lines.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    // Time, cell, node, input, old, new, state, first_out; the presence line first.
    ASSERT_EQ(lines.size(), 6u) << csv;
    EXPECT_EQ(lines[0], "time,cell,node,input,old,new,state,first_out");
    EXPECT_THAT(lines[1], ::testing::EndsWith(",hall1-cell1,0,presence,3,0,0,0"));
    EXPECT_THAT(lines[2], ::testing::EndsWith(",hall1-cell1,2,External e-stop,0,1,1,1"));
    EXPECT_THAT(lines[3], ::testing::EndsWith(",hall1-cell1,4,External e-stop,0,1,1,0"));
    EXPECT_THAT(lines[4], ::testing::EndsWith(",hall1-cell1,2,External e-stop,1,0,0,0"));
    EXPECT_THAT(lines[5], ::testing::EndsWith(",hall1-cell1,4,External e-stop,1,0,0,0"));
    // The cell's own times: node 4 dropped in a read 0.6 s after node 2's.
    const auto changes = keptChanges();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_GE(changes[1].event.at - changes[0].event.at, 400ms);
    const auto [top, topRc] = run({"history", "top"});
    EXPECT_EQ(top, "cell,node,input,drops\r\nhall1-cell1,2,External e-stop,1\r\nhall1-cell1,4,External e-stop,1\r\n");

    // Killed: what the cell sends now the broker keeps for the historian's session (QoS 1).
    TestSubscriber states(port);
    ASSERT_TRUE(states.connected());
    ::kill(first->pid(), SIGKILL);
    EXPECT_EQ(first->exitStatus(10s), 128 + SIGKILL);
    ASSERT_TRUE(play(cell, eStop(0.2, 4, true) + eStop(0.8, 4, false)));
    // Both states left the cell before the historian is back.
    ASSERT_TRUE(eventually(
        [&] {
            int n = 0;
            for (const auto& m : states.heard()) n += m.topic == stateTopic(kCell) && !m.retained;
            return n >= 2;
        },
        10000ms));

    ChildProcess second(cli({"historian"}));
    ASSERT_TRUE(keeps(6)) << second.readUntil("\x01", 1s);
    const auto all = keptChanges();
    ASSERT_EQ(all.size(), 6u);
    const std::vector<std::pair<int16_t, int16_t>> expected = {{2, 1}, {4, 1}, {2, 0}, {4, 0}, {4, 1}, {4, 0}};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(std::make_pair(all[i].event.node, all[i].event.newValue), expected[i]) << i;
        EXPECT_EQ(all[i].event.input, 7) << i;
        EXPECT_EQ(all[i].event.firstOut, i == 0) << i;
        if (i > 0) {
            EXPECT_GE(all[i].event.at, all[i - 1].event.at) << i;
        }
    }
    EXPECT_EQ(second.terminate(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, HistorianCellTest, ::testing::Values(Kind::Sqlite, Kind::Postgres), kindName);

class HistorianPostgresTest : public HistorianTest {};

// Nothing is compared with nothing: while the database cannot be opened, the historian does not
// take messages (the broker keeps them for a session it knows); once it can, it connects.
TEST_P(HistorianPostgresTest, ConnectsOnlyOnceTheDatabaseIsOpen)
{
    if (!ready) return;
    postgres->stop();
    historian::Historian h(clientSettings(port, "historian"), setup(), log.sink());
    ASSERT_TRUE(eventually([&] { return log.contains("cannot write to the database " + url.shown); }, 10000ms)) << log.all();
    EXPECT_FALSE(h.status().connected);
    EXPECT_EQ(h.status().connectFailures, 0u);
    ASSERT_TRUE(publishRaw(port, {{stateTopic(kCell), payloadOf({.atMs = 0})}}, true));

    ASSERT_TRUE(postgres->start()) << postgres->why();
    ASSERT_TRUE(eventually([&] { return h.status().connected; }, 20000ms)) << log.all();
    ASSERT_TRUE(eventually([&] { return !open()->cellMemories().empty(); }, 10000ms)) << log.all();
    ASSERT_TRUE(publishRaw(port, {{stateTopic(kCell), payloadOf({.atMs = 500, .notReady = {{3, 1}}})}}));
    ASSERT_TRUE(keeps(1)) << log.all();
    EXPECT_EQ(keptChanges(), std::vector<StoredEvent>{stored(kCell, 500, 3, 1, 0, 1, 1)});
}

INSTANTIATE_TEST_SUITE_P(Server, HistorianPostgresTest, ::testing::Values(Kind::Postgres), kindName);
INSTANTIATE_TEST_SUITE_P(Both, HistorianTest, ::testing::Values(Kind::Sqlite, Kind::Postgres), kindName);

}  // namespace
}  // namespace quv::test
