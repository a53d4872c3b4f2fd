// The plant as heard from the broker, without one: which messages count, presence and
// staleness on the caller's clock, what a deleted retained message removes, the cap on cells,
// and the order of the plant view.
#include "common/quvtest.h"
#include "mqtt/celltable.h"
#include "mqtt/statepayload.h"

namespace quv::mqtt {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Time = std::chrono::steady_clock::time_point;

// The silence after which these tests count a cell as stale; it is handed to each call that judges
// staleness, so a test can step over the limit without waiting.
constexpr auto kStale = 150s;
// A fixed moment instead of now(): every age in these tests is an exact sum from it, and nothing
// depends on how fast the test runs.
const Time t0 = Time(std::chrono::hours(1));

// Makes a read with one node for each entry, numbered from 1 in the order given: {0, 2} gives node
// 1 in state 0 and node 2 in state 2. An empty list gives a state without nodes, which is still a
// state.
CircuitState withNodeStates(std::vector<int16_t> states, bool live = true)
{
    CircuitState s;
    // The same read time on every call, so that a test can compare a summary's lastStateAt with
    // the readAt of a freshly built state.
    s.readAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045));
    s.outcome = PollOutcomeClass::ReadChanged;
    s.live = live;
    if (!live) s.notLiveReason = "driver not answering";
    int16_t nr = 0;
    for (int16_t st : states) {
        NodeState n;
        n.number = ++nr;
        n.typeName = "PWR";
        n.displayState = st;
        s.nodes.push_back(n);
    }
    s.image = {0, 0, 0, 0};
    return s;
}

std::string state(const std::string& cell, const CircuitState& s) { return statePayload(cell, s); }

TEST(CellTable, ACellIsOnlineWithAStateAndStaleWhenItsStatesStop)
{
    CellTable t;
    EXPECT_TRUE(t.take("quvdiag/a/status", "online", t0).changed);
    auto s = t.summaryOf("a", t0, kStale);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->presence, CellPresence::Online);
    // With only a status heard, -1 stands for "no node state known"; 0 would be mistaken for a
    // node in state 0.
    EXPECT_EQ(s->worstState, -1);
    EXPECT_FALSE(s->live);
    EXPECT_FALSE(s->lastStateAt);

    const auto r = t.take("quvdiag/a/state", state("a", withNodeStates({0, 2, 1, 3})), t0 + 10s);
    EXPECT_EQ(r.taken, CellTable::Taken::Accepted);
    EXPECT_TRUE(r.changed);
    s = t.summaryOf("a", t0 + 10s, kStale);
    EXPECT_EQ(s->presence, CellPresence::Online);
    EXPECT_TRUE(s->live);
    // The worst state is not the largest number: of 0, 2, 1 and 3 it is 2, which ranks above 3.
    // notReady counts the nodes whose state is not 0, here three of four.
    EXPECT_EQ(s->worstState, 2);
    EXPECT_EQ(s->notReady, 3);
    EXPECT_EQ(s->nodeCount, 4);
    // Two clocks meet here: lastHeard is the steady time the caller passed to take, while
    // lastStateAt is the read time carried in the payload.
    EXPECT_EQ(s->lastHeard, t0 + 10s);
    EXPECT_EQ(s->lastStateAt, withNodeStates({}).readAt);
    ASSERT_TRUE(t.newestState("a"));
    EXPECT_EQ(t.newestState("a")->state.nodes.size(), 4u);

    // Staleness runs from the newest state, judged at the time asked.
    EXPECT_EQ(t.summaryOf("a", t0 + 10s + kStale - 1ms, kStale)->presence, CellPresence::Online);
    // The limit itself already counts as stale: at an age of 150 s the cell is stale, 1 ms earlier
    // it is still online.
    EXPECT_EQ(t.summaryOf("a", t0 + 10s + kStale, kStale)->presence, CellPresence::Stale);
    using Names = std::vector<std::string>;
    // stalenessChanged remembers what it found, so these calls depend on their order: nothing at
    // an age of 10 s, "a" once when it reaches 150 s, and nothing a second later although it is
    // still stale.
    EXPECT_EQ(t.stalenessChanged(t0 + 20s, kStale), Names{});
    EXPECT_EQ(t.stalenessChanged(t0 + 10s + kStale, kStale), Names{"a"});
    EXPECT_EQ(t.stalenessChanged(t0 + 10s + kStale + 1s, kStale), Names{});
    t.take("quvdiag/a/state", state("a", withNodeStates({0})), t0 + 200s);
    EXPECT_EQ(t.summaryOf("a", t0 + 200s, kStale)->presence, CellPresence::Online);
    // The way back is told as well: the state taken at 200 s makes the cell fresh again, and that
    // is a change since the last look.
    EXPECT_EQ(t.stalenessChanged(t0 + 200s, kStale), Names{"a"});

    // Online without any state goes stale from the status.
    t.take("quvdiag/b/status", "online", t0);
    EXPECT_EQ(t.summaryOf("b", t0 + kStale, kStale)->presence, CellPresence::Stale);
    // Cells that turn at the same look are told by name.
    EXPECT_EQ(t.stalenessChanged(t0 + 200s + kStale, kStale), (Names{"a", "b"}));
}

// The newest state's first-out reaches the summary, and goes with an acknowledge.
TEST(CellTable, TheSummaryCarriesTheFirstOut)
{
    CellTable t;
    t.take("quvdiag/a/status", "online", t0);
    CircuitState s = withNodeStates({0, 1, 1});
    // Node numbers, not positions in the list: 2 and 3 are the two nodes in state 1.
    s.firstOut = {2, 3};
    t.take("quvdiag/a/state", state("a", s), t0 + 1s);
    EXPECT_EQ(t.summaryOf("a", t0 + 1s, kStale)->firstOut, (std::vector<int16_t>{2, 3}));
    // An empty list in a newer state must replace the older one; if the table merged them, the
    // first-out would stay after the acknowledge.
    s.firstOut.clear();
    t.take("quvdiag/a/state", state("a", s), t0 + 2s);
    EXPECT_TRUE(t.summaryOf("a", t0 + 2s, kStale)->firstOut.empty());
}

TEST(CellTable, OfflineAndUnknown)
{
    CellTable t;
    t.take("quvdiag/a/state", state("a", withNodeStates({0})), t0);
    // A fresh state alone does not make a cell online; presence needs a status.
    EXPECT_EQ(t.summaryOf("a", t0, kStale)->presence, CellPresence::Unknown);
    t.take("quvdiag/a/status", "offline", t0 + 1s);
    // Offline stays offline however old: the last will says more than the silence.
    EXPECT_EQ(t.summaryOf("a", t0 + 1h, kStale)->presence, CellPresence::Offline);
    // The newest state is kept beside the presence.
    EXPECT_TRUE(t.newestState("a"));
    // A later "online" lifts the offline mark. The state is then only 2 s old, so the cell is
    // online at once and not stale.
    t.take("quvdiag/a/status", "online", t0 + 2s);
    EXPECT_EQ(t.summaryOf("a", t0 + 2s, kStale)->presence, CellPresence::Online);
    EXPECT_FALSE(t.summaryOf("nobody", t0, kStale));
    EXPECT_FALSE(t.newestState("nobody"));
}

TEST(CellTable, ADeletedRetainedMessageRemovesWhatItHeld)
{
    CellTable t;
    t.take("quvdiag/a/state", state("a", withNodeStates({1})), t0);
    t.take("quvdiag/a/status", "online", t0);
    // An empty payload is how MQTT deletes a retained message, so it is taken as a removal and not
    // refused as bad JSON.
    auto r = t.take("quvdiag/a/state", "", t0 + 1s);
    EXPECT_EQ(r.taken, CellTable::Taken::Accepted);
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(t.newestState("a"));
    // The status still holds the cell in the table, so there is a summary, with the same values as
    // before any state came.
    const auto s = t.summaryOf("a", t0 + 1s, kStale);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->nodeCount, 0);
    EXPECT_EQ(s->worstState, -1);
    // With the status gone too nothing is left of the cell.
    EXPECT_TRUE(t.take("quvdiag/a/status", "", t0 + 2s).changed);
    EXPECT_FALSE(t.summaryOf("a", t0 + 2s, kStale));
    EXPECT_TRUE(t.cells(t0, kStale).empty());
    // Deleting what was never there changes nothing.
    r = t.take("quvdiag/zz/state", "", t0);
    EXPECT_EQ(r.taken, CellTable::Taken::Accepted);
    EXPECT_FALSE(r.changed);
}

TEST(CellTable, RefusesOtherTopicsBadStatesAndStatusesWithoutTouchingTheCell)
{
    CellTable t;
    t.take("quvdiag/a/state", state("a", withNodeStates({0})), t0);
    // A copy, so that it can be compared with what the table holds after all the refusals.
    const ReceivedState before = *t.newestState("a");
    struct Case {
        const char* topic;
        std::string payload;
        const char* why;
    };
    // The first four have a good topic and a bad payload, the others a topic that names no cell.
    // The second payload is valid in itself and fails only because it names "b" under the topic of
    // "a". Statuses are compared with their case, so "Online" is refused.
    const std::vector<Case> cases = {
        {"quvdiag/a/state", "{", "not JSON"},
        {"quvdiag/a/state", state("b", withNodeStates({2})), "not the topic's"},
        {"quvdiag/a/status", "Online", "neither online nor offline"},
        {"quvdiag/a/status", std::string(100, 'x'), "too long"},
        {"quvdiag/a/other", "online", "not a cell's"},
        {"quvdiag/a", "online", "not a cell's"},
        {"quvdiag//state", "online", "not a cell's"},
        {"other/a/state", "online", "not a cell's"},
        {"quvdiag/a/b/state", "online", "not a cell's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        const auto r = t.take(c.topic, c.payload, t0 + 1s);
        EXPECT_EQ(r.taken, CellTable::Taken::Rejected);
        EXPECT_FALSE(r.changed);
        EXPECT_THAT(r.why, HasSubstr(c.why));
    }
    // All cases ran on the same table, so one that had replaced the state or added a cell would
    // show here.
    EXPECT_EQ(*t.newestState("a"), before);
    EXPECT_EQ(t.cells(t0, kStale).size(), 1u);
}

TEST(CellTable, CellsBeyondTheCapAreRefusedWhileKnownCellsGoOn)
{
    CellTable t(2);
    t.take("quvdiag/a/status", "online", t0);
    t.take("quvdiag/b/status", "online", t0);
    const auto r = t.take("quvdiag/c/status", "online", t0);
    EXPECT_EQ(r.taken, CellTable::Taken::OverCellLimit);
    EXPECT_THAT(r.why, HasSubstr("more than 2 cells"));
    EXPECT_FALSE(t.summaryOf("c", t0, kStale));
    // The cap is on cells, not on messages: a known cell may still add its first state while the
    // table is full.
    EXPECT_EQ(t.take("quvdiag/b/state", state("b", withNodeStates({0})), t0).taken, CellTable::Taken::Accepted);
    // A cell forgotten makes room.
    t.take("quvdiag/a/status", "", t0);
    // The status was all the table held of "a", so deleting it frees the place that "c" was
    // refused before.
    EXPECT_EQ(t.take("quvdiag/c/status", "online", t0).taken, CellTable::Taken::Accepted);
}

// At the cap a new cell takes the place of the one heard longest ago among those offline or
// silent for staleAfter (a state or status alike); while every cell is live, it is refused.
TEST(CellTable, AtTheCapTheOldestOfflineOrSilentCellMakesRoom)
{
    struct Known {
        const char* name;
        const char* status;  // nullptr: a state only, no status
        Time heard;
    };
    struct Case {
        const char* what;
        std::vector<Known> cells;
        const char* evicted;  // "" when the newcomer is refused
        const char* why;
    };
    const Time now = t0 + 1000s;
    // Online cells count as silent only from 150 s: in the second case "a", heard 100 s ago, stays
    // and the offline "b" goes after 1 s. In the last, the offline "a" and the silent "b" are both
    // candidates, and "b" goes because 300 s is longer than 1 s.
    const Case cases[] = {
        {"every cell live", {{"a", "online", now - 10s}, {"b", "online", now - 1s}, {"c", nullptr, now - 5s}}, "", ""},
        {"an offline cell goes, however recent",
         {{"a", "online", now - 100s}, {"b", "offline", now - 1s}, {"c", "online", now - 10s}}, "b", "offline"},
        {"the oldest of two offline cells",
         {{"a", "offline", now - 2s}, {"b", "offline", now - 20s}, {"c", "online", now}}, "b", "offline, last heard 20 s ago"},
        {"a stale cell goes before a live one",
         {{"a", "online", now - kStale - 1s}, {"b", "online", now}, {"c", "online", now - 1s}}, "a", "last heard 151 s ago"},
        {"retained junk: a state without status, silent",
         {{"a", "online", now}, {"junk", nullptr, now - 400s}, {"c", "online", now}}, "junk", "last heard 400 s ago"},
        {"older silent one before a recent offline one",
         {{"a", "offline", now - 1s}, {"b", nullptr, now - 300s}, {"c", "online", now}}, "b", "last heard 300 s ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellTable t(3);
        // The cells go in as listed, not by age, so the choice must rest on the times: of the two
        // offline cells "b" goes, though "a" was put in first. Three cells just fill the table, so
        // nothing is evicted yet.
        for (const Known& k : c.cells) {
            const std::string name = k.name;
            if (k.status) t.take("quvdiag/" + name + "/status", k.status, k.heard, kStale);
            else t.take("quvdiag/" + name + "/state", state(name, withNodeStates({0})), k.heard, kStale);
        }
        const auto r = t.take("quvdiag/new/status", "online", now, kStale);
        EXPECT_EQ(r.evicted, c.evicted);
        EXPECT_THAT(r.evictedWhy, HasSubstr(c.why));
        const bool roomMade = *c.evicted != '\0';
        EXPECT_EQ(r.taken, roomMade ? CellTable::Taken::Accepted : CellTable::Taken::OverCellLimit);
        EXPECT_EQ(t.summaryOf("new", now, kStale).has_value(), roomMade);
        if (roomMade) {
            EXPECT_FALSE(t.summaryOf(c.evicted, now, kStale));
        }
        // Full either way: the newcomer took one cell's place or was refused.
        EXPECT_EQ(t.cells(now, kStale).size(), 3u);
    }
}

TEST(CellTable, TheWorstCellComesFirst)
{
    CellTable t;
    // A null status leaves the cell without one, so its presence is unknown. State and status get
    // the same time, so the cell's age does not depend on which of them is used.
    const auto cell = [&](const std::string& name, const char* status, std::optional<CircuitState> s, Time heard) {
        if (s) t.take("quvdiag/" + name + "/state", state(name, *s), heard);
        if (status) t.take("quvdiag/" + name + "/status", status, heard);
    };
    const Time now = t0 + 1000s;
    // Put in before "ready-a", so that the expected order shows equal cells sorted by name and not
    // by arrival.
    cell("ready-b", "online", withNodeStates({0, 0}), now);
    cell("ready-a", "online", withNodeStates({0, 0}), now);
    cell("none", "online", withNodeStates({}), now);
    cell("one-notready", "online", withNodeStates({0, 1}), now);
    cell("two-notready", "online", withNodeStates({1, 1}), now);
    cell("protocol", "online", withNodeStates({3, 1}), now);
    cell("error", "online", withNodeStates({2, 0}), now);
    cell("notlive", "online", withNodeStates({0}, false), now);
    // Heard exactly the limit ago, which is just enough to be stale.
    cell("stale", "online", withNodeStates({0}), now - kStale);
    cell("offline", "offline", withNodeStates({0}), now);
    cell("unknown", nullptr, withNodeStates({0}), now);
    std::vector<std::string> order;
    for (const CellSummary& s : t.cells(now, kStale)) order.push_back(s.cell);
    // Trouble with the cell itself comes before that of its nodes: "offline" leads although its
    // only node is in state 0. Then the worst node state decides, 2 before 3 before 1, and at the
    // same state the number of nodes not ready. Cells with nothing to tell, of unknown presence or
    // without nodes, come after the ready ones.
    EXPECT_EQ(order, (std::vector<std::string>{"offline", "stale", "notlive", "error", "protocol", "two-notready",
                                               "one-notready", "ready-a", "ready-b", "unknown", "none"}));
}

TEST(CellTable, TopicsOfACell)
{
    EXPECT_EQ(parseCellTopic("quvdiag/hall2-5/state")->cell, "hall2-5");
    EXPECT_TRUE(parseCellTopic("quvdiag/hall2-5/state")->isState);
    EXPECT_FALSE(parseCellTopic("quvdiag/hall2-5/status")->isState);
    // + and # are MQTT's wildcards for subscriptions and cannot stand in the topic of a message,
    // so they are no cell names either.
    EXPECT_FALSE(parseCellTopic("quvdiag/+/status"));
    EXPECT_FALSE(parseCellTopic("quvdiag/#/status"));
}

// A cell name is at most 64 bytes; a longer one is refused for its length, and the refusal
// does not repeat the name.
TEST(CellTable, ACellNameLongerThan64BytesIsRefused)
{
    // "ü" is two bytes: 32 of them make 64.
    std::string umlauts;
    // The limit counts bytes, not characters: these 32 characters just fit, and with one "x" more,
    // 33 characters make 65 bytes.
    for (int i = 0; i < 32; ++i) umlauts += "\u00fc";
    const struct {
        std::string cell;
        const char* why;  // nullptr: taken
    } cases[] = {
        {std::string(64, 'c'), nullptr},
        {umlauts, nullptr},
        {std::string(65, 'c'), "the cell name has 65 bytes, more than 64"},
        {umlauts + "x", "the cell name has 65 bytes, more than 64"},
        {std::string(60'000, 'c'), "the cell name has 60000 bytes, more than 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.size());
        CellTable t;
        const auto r = t.take("quvdiag/" + c.cell + "/status", "online", t0);
        if (!c.why) {
            EXPECT_EQ(r.taken, CellTable::Taken::Accepted) << r.why;
            EXPECT_TRUE(t.summaryOf(c.cell, t0, kStale));
            continue;
        }
        EXPECT_EQ(r.taken, CellTable::Taken::Rejected);
        // The whole text is compared, not a part of it, so a refusal that repeated the 60000-byte
        // name would fail here.
        EXPECT_EQ(r.why, c.why);
        EXPECT_TRUE(t.cells(t0, kStale).empty());
    }
}

}  // namespace
}  // namespace quv::mqtt
