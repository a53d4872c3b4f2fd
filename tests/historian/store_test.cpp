// The stores of both kinds: the schema made and migrated, the events written in transactions and
// read back in time order, the drops counted, old events removed, the cells remembered.
#include "cell_states.h"
#include "historian/schema.h"
#include "store_fixture.h"

namespace quv::test {
namespace {

using historian::Batch;
using historian::EventQuery;
using historian::HistoryStore;
using historian::StoredEvent;
using historian::StoreFailure;

// What a store call throws as a StoreFailure, empty when it returns.
std::string storeFailure(const std::function<void()>& call)
{
    // Another kind of exception is not caught here, so it leaves the helper and fails the test
    // instead of passing for a refusal.
    try {
        call();
    } catch (const StoreFailure& f) {
        return f.what();
    }
    return {};
}

class StoreTest : public StoreFixture {
protected:
    void SetUp() override { ready = makeDatabase(); }
    // Stays false when makeDatabase found no database. Each test checks it first, because url has
    // not been set then and there is nothing to open.
    bool ready = false;
};

TEST_P(StoreTest, TheHistorianMakesTheSchemaAReaderOnlyFindsIt)
{
    if (!ready) return;
    // Before the historian made it, a reader finds nothing to read.
    const std::string before = storeFailure([&] { open(HistoryStore::Use::Query); });
    // Either reason will do: nothing is there at all, or a database is there without a history in
    // it. In both cases the message has to lead with the url as it is shown to people.
    EXPECT_THAT(before, ::testing::StartsWith(url.shown + ": "));
    EXPECT_THAT(before, ::testing::AnyOf(::testing::HasSubstr("no history database there"), ::testing::HasSubstr("holds no history yet")));

    // Each open() here returns a temporary store that is gone at the end of its statement, so the
    // next line opens the same database afresh and sees just what was really stored.
    EXPECT_EQ(open()->schemaVersion(), historian::kSchemaVersion);
    open()->write({{stored("a", 0, 1, 1, 0, 1, 1)}, {}});
    // Opened again, nothing is made twice and nothing is lost.
    EXPECT_EQ(open()->schemaVersion(), historian::kSchemaVersion);
    // One event, not none: the second opening for intake kept what the first had written.
    EXPECT_EQ(open(HistoryStore::Use::Query)->events({}).size(), 1u);
}

TEST_P(StoreTest, ASchemaOfAnotherVersionIsNotGuessedAt)
{
    if (!ready) return;
    // Makes the schema first, since the UPDATE below needs a schema_version row to change.
    open();
    ASSERT_TRUE(raw("UPDATE schema_version SET version = 2"));
    // A reader must refuse as the historian does. The text holds both numbers literally, so a
    // raised kSchemaVersion needs the 1 here and the 2 in the UPDATE raised with it.
    for (const auto use : {HistoryStore::Use::Intake, HistoryStore::Use::Query})
        EXPECT_EQ(storeFailure([&] { open(use); }),
                  url.shown + ": holds schema version 2, newer than this program's 1: use a newer QuvDiag");
}

TEST_P(StoreTest, EventsComeBackInTimeOrderAndByTheirFilters)
{
    if (!ready) return;
    // Written out of time order, in two transactions; the events of one time keep the order
    // they were written in.
    const std::vector<StoredEvent> first = {
        stored("hall1-cell1", 2000, 2, 7, 0, 1, 1, true),
        stored("hall1-cell1", 2000, 2, 8, 0, 1, 1, true),
        stored("hall2,cell \"9\"", 1000, 4, 3, 1, 0, 0),
    };
    const std::vector<StoredEvent> second = {
        stored("hall1-cell1", 1500, 0, history::kInputLive, 1, 0, 0),
        stored("hall1-cell1", 2600, 2, 7, 1, 0, 0),
        stored("hall1-cell1", 2600, 0, historian::kInputPresence, 0, 1, 0),
        stored("hall1-cell1", 2600, 2, historian::kInputFirstOut, 1, 0, 0),
    };
    open()->write({first, {}});
    open()->write({second, {}});
    const auto store = open(HistoryStore::Use::Query);
    // Sorted by time this is 1000, 1500, 2000 twice, then 2600 three times. Within 2000 and 2600
    // nothing but the order of writing decides, so a query that sorts by time alone would not be
    // bound to give this list.
    const std::vector<StoredEvent> all = {first[2], second[0], first[0], first[1], second[1], second[2], second[3]};
    EXPECT_EQ(store->events({}), all);

    struct Case {
        const char* what;
        EventQuery query;
        std::vector<StoredEvent> expected;
    };
    // A field left out of the query does not filter. Node 0 is a real value, distinct from a node
    // left out: it picks the two events of the cell itself and leaves out those of node 2. The
    // pair 2000 and 2001 shows that the ends are exact: until 2000 takes both events of that time,
    // since 2001 takes neither.
    const Case cases[] = {
        {"one cell", {.cell = "hall2,cell \"9\""}, {first[2]}},
        {"a cell nobody heard", {.cell = "hall9"}, {}},
        {"one node of every cell", {.node = 2}, {first[0], first[1], second[1], second[3]}},
        {"the cell's own events", {.cell = "hall1-cell1", .node = 0}, {second[0], second[2]}},
        {"both ends included", {.since = at(1500), .until = at(2000)}, {second[0], first[0], first[1]}},
        {"from a time", {.since = at(2001)}, {second[1], second[2], second[3]}},
        {"until a time", {.until = at(999)}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(store->events(c.query), c.expected) << c.what;
}

// A drop is an input going from ready to not ready (0 to 1); its return, the circuit's events
// and first-out are not drops.
TEST_P(StoreTest, DropsAreCountedPerInputMostFirst)
{
    if (!ready) return;
    std::vector<StoredEvent> events;
    // Writes a pair, 0 to 1 at t and 1 to 0 at t + 300. A count that took each change of the input
    // would give twice the expected number.
    const auto dropAndBack = [&](const std::string& cell, int16_t node, int16_t input, int64_t t) {
        events.push_back(stored(cell, t, node, input, 0, 1, 1));
        events.push_back(stored(cell, t + 300, node, input, 1, 0, 0));
    };
    for (int i = 0; i < 3; ++i) dropAndBack("b", 4, 7, 1000 * i);
    for (int i = 0; i < 3; ++i) dropAndBack("a", 5, 2, 1000 * i);
    dropAndBack("a", 2, 7, 5000);
    dropAndBack("a", 2, 8, 5000);
    // These four also go from 0 to 1, so the values alone do not make a drop. They have input 0 or
    // one of the special inputs, and counting them would add rows for cell a to the lists below.
    events.push_back(stored("a", 6000, 2, 0, 0, 1, 1));
    events.push_back(stored("a", 6000, 0, history::kInputLive, 0, 1, 0));
    events.push_back(stored("a", 6000, 0, historian::kInputPresence, 0, 1, 0));
    events.push_back(stored("a", 6000, 2, historian::kInputFirstOut, 0, 1, 1, true));
    open()->write({events, {}});
    const auto store = open(HistoryStore::Use::Query);
    // Equal counts are ordered by cell, then node, then input: a comes before b at 3 drops each,
    // and input 7 before input 8 at one each.
    const std::vector<historian::DropCount> all = {{"a", 5, 2, 3}, {"b", 4, 7, 3}, {"a", 2, 7, 1}, {"a", 2, 8, 1}};
    EXPECT_EQ(store->drops({}), all);
    // Of the drops at 0, 1000 and 2000 just the last is left, as the start is included. The counts
    // of 3 become 1, all four rows tie, and the order now rests on cell, node and input alone: a's
    // node 2 moves ahead of its node 5.
    const std::vector<historian::DropCount> late = {{"a", 2, 7, 1}, {"a", 2, 8, 1}, {"a", 5, 2, 1}, {"b", 4, 7, 1}};
    EXPECT_EQ(store->drops({.since = at(2000)}), late);
    const std::vector<historian::DropCount> ofB = {{"b", 4, 7, 3}};
    EXPECT_EQ(store->drops({.cell = "b"}), ofB);
}

TEST_P(StoreTest, OldEventsGoASliceAtATime)
{
    if (!ready) return;
    std::vector<StoredEvent> events;
    // The times run from 0 to 24 ms, one event each, and the values alternate so that the events
    // read as one input going to and fro.
    for (int16_t i = 0; i < 25; ++i) events.push_back(stored("a", i, 1, 1, static_cast<int16_t>(i % 2), static_cast<int16_t>((i + 1) % 2), 0));
    const auto store = open();
    store->write({events, {}});
    // Twenty events, 0 to 19, lie before at(20). With at most 8 removed in a call they go as 8, 8
    // and 4, and the 0 that follows tells a caller that repeats the call that nothing is left to
    // remove.
    EXPECT_EQ(store->removeBefore(at(20), 8), 8);
    EXPECT_EQ(store->removeBefore(at(20), 8), 8);
    EXPECT_EQ(store->removeBefore(at(20), 8), 4);
    EXPECT_EQ(store->removeBefore(at(20), 8), 0);
    const auto left = store->events({});
    ASSERT_EQ(left.size(), 5u);
    // The bound itself is not removed: the event at 20 stays, with 21 to 24 after it.
    EXPECT_EQ(left.front().event.at, at(20));
}

TEST_P(StoreTest, RemembersTheNewestMemoryOfEachCell)
{
    if (!ready) return;
    historian::CellMemory presenceOnly;
    presenceOnly.cell = "a";
    presenceOnly.presence = mqtt::CellPresence::Offline;
    historian::CellMemory withImage;
    withImage.cell = "b";
    withImage.presence = mqtt::CellPresence::Stale;
    withImage.live = true;
    withImage.firstOut = {2};
    // The nodes and their states are indexed from 0, so nodes[1].states[6] is input 7 of node 2,
    // the same node that firstOut names by its number.
    history::CircuitImage image;
    image.at = at(4321);
    image.protocolCode = 3;
    image.nodes.resize(3);
    image.nodes[1].states[6] = true;
    image.nodes[1].displayState = 1;
    withImage.image = image;
    // Has a name and nothing else. It must come back as well, with its unset fields still unset,
    // and not be left out.
    historian::CellMemory nothingYet;
    nothingYet.cell = "c";

    open()->write({{stored("a", 0, 1, 1, 0, 1, 1)}, {presenceOnly, withImage, nothingYet}});
    historian::CellMemory later = presenceOnly;
    later.presence = mqtt::CellPresence::Online;
    // A batch without events still has to store its memories. It names cell a alone, so a's
    // presence is replaced while b and c keep what the first batch gave them.
    open()->write({{}, {later}});
    const std::vector<historian::CellMemory> expected = {later, withImage, nothingYet};
    // Compares whole memories, the image included, so a field that is lost on the way to the
    // database or back shows up here.
    EXPECT_EQ(open()->cellMemories(), expected);
}

// Runs each test above once for each kind; kindName ends the test's name with Sqlite or Postgres,
// which tells which store failed.
INSTANTIATE_TEST_SUITE_P(Both, StoreTest, ::testing::Values(Kind::Sqlite, Kind::Postgres), kindName);

}  // namespace
}  // namespace quv::test
