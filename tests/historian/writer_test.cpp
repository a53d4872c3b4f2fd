// The writer between the intake and the database: batches written off the intake's thread, a
// database that goes away told once while what waits is kept (within its bound) and written when
// it is back, old events removed, what waits at the end written before it stops.
#include "cell_states.h"
#include "common/mqtt_clients.h"
#include "historian/historywriter.h"
#include "store_fixture.h"

namespace quv::test {
namespace {

using historian::Batch;
using historian::HistoryWriter;
using historian::StoredEvent;
using historian::WriterSetup;
using namespace std::chrono_literals;

Batch batchOf(int first, int count)
{
    Batch b;
    for (int i = first; i < first + count; ++i) b.events.push_back(stored("a", i, 1, 1, 0, 1, 1));
    return b;
}

class WriterTest : public StoreFixture {
protected:
    void SetUp() override { ready = makeDatabase(); }
    WriterSetup setup()
    {
        WriterSetup w;
        w.url = url;
        w.batchEvery = 20ms;
        w.firstRetry = 20ms;
        w.longestRetry = 100ms;
        w.log = log.sink();
        return w;
    }
    std::vector<StoredEvent> kept() const { return open(historian::HistoryStore::Use::Query)->events({}); }

    bool ready = false;
    LogLines log;
};

class WriterPostgresTest : public WriterTest {};

TEST_P(WriterTest, WritesWhatItIsHandedAndWhatWaitsAtTheEnd)
{
    if (!ready) return;
    WriterSetup w = setup();
    // The first batch is written at once; the next is due only an hour after it, or at the end.
    w.batchEvery = std::chrono::hours(1);
    {
        HistoryWriter writer(w);
        bool opened = false;
        writer.start([&](std::vector<historian::CellMemory> cells) {
            opened = true;
            EXPECT_TRUE(cells.empty());
        });
        writer.add(batchOf(0, 3));
        ASSERT_TRUE(writer.settle(10s));
        EXPECT_TRUE(opened);
        writer.add(batchOf(3, 2));
        EXPECT_EQ(writer.status().written, 3u);
        EXPECT_EQ(writer.status().waiting, 2u);
        writer.stop();
        const historian::WriterStatus s = writer.status();
        EXPECT_EQ(s.written, 5u);
        EXPECT_EQ(s.transactions, 2u);
        EXPECT_EQ(s.waiting, 0u);
    }
    EXPECT_EQ(kept().size(), 5u);
    EXPECT_TRUE(log.contains("opened the database " + url.shown + " (schema version 1)")) << log.all();
}

TEST_P(WriterTest, RemovesEventsOlderThanItKeeps)
{
    if (!ready) return;
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    Batch b;
    for (const int daysAgo : {40, 31, 29, 1})
        for (int i = 0; i < 3; ++i)
            b.events.push_back({"a", {now - std::chrono::days(daysAgo) + std::chrono::milliseconds(i), 1, 1, {}, 0, 1, 1}});
    open()->write(b);
    WriterSetup w = setup();
    w.keepDays = 30;
    w.removeSlice = 4;  // two slices and the rest
    HistoryWriter writer(w);
    writer.start({});
    ASSERT_TRUE(eventually([&] { return log.contains("removed "); }, 10000ms)) << log.all();
    EXPECT_TRUE(log.contains("removed 6 events older than 30 days")) << log.all();
    EXPECT_EQ(writer.status().removed, 6u);
    EXPECT_EQ(kept().size(), 6u);
}

// The database goes away under the writer: told once, the batches keep coming, nothing is lost or
// written twice once it is back.
TEST_P(WriterPostgresTest, ADatabaseThatGoesAwayIsToldOnceAndWrittenWhenBack)
{
    if (!ready) return;
    HistoryWriter writer(setup());
    writer.start({});
    writer.add(batchOf(0, 2));
    ASSERT_TRUE(writer.settle(10s));
    postgres->stop();
    writer.add(batchOf(2, 3));
    ASSERT_TRUE(eventually([&] { return writer.status().failures >= 3; }, 10000ms));
    writer.add(batchOf(5, 1));
    EXPECT_EQ(log.starting("cannot write to the database " + url.shown + ": ").size(), 1u) << log.all();
    EXPECT_FALSE(writer.status().open);
    EXPECT_FALSE(writer.status().problem.empty());
    EXPECT_EQ(writer.status().waiting, 4u);

    ASSERT_TRUE(postgres->start()) << postgres->why();
    ASSERT_TRUE(writer.settle(20s));
    EXPECT_TRUE(log.contains("the database " + url.shown + " takes the writes again: 4 events that waited are written"))
        << log.all();
    EXPECT_EQ(kept(), batchOf(0, 6).events);
    EXPECT_TRUE(writer.status().open);
}

TEST_P(WriterPostgresTest, WhileTheDatabaseIsAwayTheOldestEventsBeyondTheBoundGo)
{
    if (!ready) return;
    WriterSetup w = setup();
    w.pendingLimit = 4;
    HistoryWriter writer(w);
    writer.start({});
    writer.add(batchOf(0, 1));
    ASSERT_TRUE(writer.settle(10s));
    postgres->stop();
    for (int i = 1; i < 7; i += 2) writer.add(batchOf(i, 2));
    // A batch the writer had taken when the database went comes back in front when its write
    // fails, and the bound is kept then: the oldest two go either way.
    ASSERT_TRUE(eventually([&] { return writer.status().dropped >= 2u; }, 10000ms));
    EXPECT_EQ(writer.status().dropped, 2u);
    ASSERT_TRUE(postgres->start()) << postgres->why();
    ASSERT_TRUE(writer.settle(20s));
    const auto events = kept();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].event.at, at(3));
    EXPECT_EQ(log.starting("the database " + url.shown + " is away: more than 4 events wait, the oldest are dropped").size(), 1u)
        << log.all();
    EXPECT_TRUE(log.contains("(2 dropped in all)")) << log.all();
}

// A writer that ends while the database is away says what it could not write.
TEST_P(WriterPostgresTest, EndingWhileTheDatabaseIsAwaySaysWhatIsLost)
{
    if (!ready) return;
    HistoryWriter writer(setup());
    writer.start({});
    writer.add(batchOf(0, 1));
    ASSERT_TRUE(writer.settle(10s));
    postgres->stop();
    writer.add(batchOf(1, 2));
    ASSERT_TRUE(eventually([&] { return writer.status().failures >= 1; }, 10000ms));
    writer.stop();
    EXPECT_TRUE(log.contains("2 events were not written: the database " + url.shown + " is away")) << log.all();
    EXPECT_EQ(writer.status().waiting, 2u);
}

INSTANTIATE_TEST_SUITE_P(Both, WriterTest, ::testing::Values(Kind::Sqlite, Kind::Postgres), kindName);
INSTANTIATE_TEST_SUITE_P(Server, WriterPostgresTest, ::testing::Values(Kind::Postgres), kindName);

}  // namespace
}  // namespace quv::test
