// What the historian makes of the messages a cell publishes: the changes of its states, its
// liveness, first-out and presence, compared with the last state heard or remembered.
#include "cell_states.h"
#include "common/quvtest.h"
#include "historian/cellintake.h"

namespace quv::test {
namespace {

using historian::Batch;
using historian::CellIntake;
using historian::kInputFirstOut;
using historian::kInputPresence;
using historian::StoredEvent;
using namespace std::chrono_literals;

constexpr const char* kCell = "hall1-cell1";
constexpr int16_t kOnline = 0, kOffline = 1, kStale = 2, kUnknown = 3;

// One message to the intake: a state, or a status ("online", "offline") heard at a time.
struct Message {
    std::optional<CellState> state;
    std::string status;
    int64_t heardMs = 0;
};

Message state(CellState s) { return {std::move(s), {}, s.atMs}; }
Message status(const char* text, int64_t heardMs) { return {std::nullopt, text, heardMs}; }

class CellIntakeTest : public ::testing::Test {
protected:
    std::vector<StoredEvent> feed(const std::vector<Message>& messages) { return feed(intake, messages); }
    std::vector<StoredEvent> feed(CellIntake& into, const std::vector<Message>& messages)
    {
        std::vector<StoredEvent> events;
        for (const Message& m : messages) {
            Batch b;
            const auto r = m.state ? into.take(stateTopic(m.state->cell), payloadOf(*m.state), at(m.heardMs), steady(m.heardMs), b)
                                   : into.take(statusTopic(kCell), m.status, at(m.heardMs), steady(m.heardMs), b);
            EXPECT_EQ(r.taken, CellIntake::Taken::Accepted) << r.why;
            memories.insert(memories.end(), b.cells.begin(), b.cells.end());
            events.insert(events.end(), b.events.begin(), b.events.end());
        }
        return events;
    }
    static CellIntake::SteadyTime steady(int64_t ms) { return CellIntake::SteadyTime(std::chrono::milliseconds(ms)); }

    CellIntake intake;
    std::vector<historian::CellMemory> memories;
};

// The sequence the historian exists for: node 2 drops and breaks the circuit, 0.6 s later node 4
// follows, then both come back (the first-out is cleared once everything is ready).
TEST_F(CellIntakeTest, KeepsTheChangesOfAStateAndWhichNodeWasFirstOut)
{
    const auto events = feed({
        state({.atMs = 0}),
        state({.atMs = 1000, .notReady = {{2, 7}}, .firstOut = {2}}),
        state({.atMs = 1600, .notReady = {{2, 7}, {4, 7}, {4, 8}}, .firstOut = {2}}),
        state({.atMs = 2600}),
    });
    const std::vector<StoredEvent> expected = {
        stored(kCell, 1000, 2, 7, 0, 1, 1, true),
        stored(kCell, 1600, 4, 7, 0, 1, 1),
        stored(kCell, 1600, 4, 8, 0, 1, 1),
        stored(kCell, 2600, 2, 7, 1, 0, 0),
        stored(kCell, 2600, 4, 7, 1, 0, 0),
        stored(kCell, 2600, 4, 8, 1, 0, 0),
        stored(kCell, 2600, 2, kInputFirstOut, 1, 0, 0),
    };
    EXPECT_EQ(events, expected);
    // The first state was the baseline; each state that changed something is remembered.
    ASSERT_EQ(memories.size(), 4u);
    EXPECT_EQ(memories[1].firstOut, std::vector<int16_t>{2});
    EXPECT_EQ(memories.back().image->at, at(2600));
}

TEST_F(CellIntakeTest, ChangesOfTheCircuitAndOfFirstOutAlone)
{
    struct Case {
        const char* what;
        CellState next;
        std::vector<StoredEvent> expected;
    };
    const Case cases[] = {
        {"two nodes dropping in one read are first-out together",
         {.atMs = 10, .notReady = {{1, 2}, {3, 2}}, .firstOut = {1, 3}},
         {stored(kCell, 10, 1, 2, 0, 1, 1, true), stored(kCell, 10, 3, 2, 0, 1, 1, true)}},
        {"a node made first-out by nothing else of the read gets an event of its own",
         {.atMs = 10, .firstOut = {3}},
         {stored(kCell, 10, 3, kInputFirstOut, 0, 1, 0, true)}},
        {"liveness is an event of the circuit", {.atMs = 10, .live = false},
         {stored(kCell, 10, 0, history::kInputLive, 1, 0, 0)}},
        {"so is the protocol's code", {.atMs = 10, .protocol = 41}, {stored(kCell, 10, 0, history::kInputProtocol, 0, 41, 0)}},
        {"another node count starts a new baseline", {.atMs = 10, .nodes = 5, .notReady = {{1, 2}}}, {}},
        {"the same state again is nothing", {.atMs = 10}, {}},
    };
    for (const Case& c : cases) {
        CellIntake fresh;
        const auto events = feed(fresh, {state({.atMs = 0}), state(c.next)});
        EXPECT_EQ(events, c.expected) << c.what;
    }
}

// A status carries no time: its change is at the time it was heard. Stale is judged on the
// historian's clock.
TEST_F(CellIntakeTest, PresenceOnlineOfflineAndStale)
{
    auto events = feed({status("online", 5), state({.atMs = 6}), status("online", 7), status("offline", 9000),
                        status("online", 9500), state({.atMs = 9600})});
    Batch b;
    intake.judgeStale(at(9600 + 149'999), steady(9600 + 149'999), 150s, b);
    EXPECT_TRUE(b.events.empty());
    intake.judgeStale(at(9600 + 150'000), steady(9600 + 150'000), 150s, b);
    intake.judgeStale(at(9600 + 151'000), steady(9600 + 151'000), 150s, b);
    events.insert(events.end(), b.events.begin(), b.events.end());
    const auto more = feed({state({.atMs = 170'000})});
    events.insert(events.end(), more.begin(), more.end());
    const std::vector<StoredEvent> expected = {
        stored(kCell, 5, 0, kInputPresence, kUnknown, kOnline, 0),
        stored(kCell, 9000, 0, kInputPresence, kOnline, kOffline, 0),
        stored(kCell, 9500, 0, kInputPresence, kOffline, kOnline, 0),
        stored(kCell, 159'600, 0, kInputPresence, kOnline, kStale, 0),
        stored(kCell, 170'000, 0, kInputPresence, kStale, kOnline, 0),
    };
    EXPECT_EQ(events, expected);
}

// After a restart the next state is compared with the one the last run stored: what changed
// while the historian was away is kept, and a presence it knew is not told again.
TEST_F(CellIntakeTest, ComparesWithWhatTheLastRunRemembered)
{
    feed({status("online", 0), state({.atMs = 0, .notReady = {{3, 5}}, .firstOut = {3}})});
    const historian::CellMemory last = memories.back();

    CellIntake next;
    next.remember({last}, steady(0));
    Batch b;
    next.take(statusTopic(kCell), "online", at(50'000), steady(50'000), b);
    next.take(stateTopic(kCell), payloadOf({.atMs = 60'000}), at(60'000), steady(60'000), b);
    const std::vector<StoredEvent> expected = {
        stored(kCell, 60'000, 3, 5, 1, 0, 0),
        stored(kCell, 60'000, 3, kInputFirstOut, 1, 0, 0),
    };
    EXPECT_EQ(b.events, expected);
}

TEST_F(CellIntakeTest, RefusesWhatIsNoCellsMessageAndCellsBeyondTheLimit)
{
    struct Case {
        std::string topic, payload;
        const char* why;
    };
    const Case cases[] = {
        {"quvdiag/hall1-cell1/other", "online", "not a cell's state or status topic"},
        {"quvdiag/hall1-cell1/status", "maybe", "neither online nor offline"},
        {"quvdiag/hall1-cell1/state", "{", "not JSON"},
        {"quvdiag/hall1-cell2/state", payloadOf({}), "is not the topic's"},
        {"quvdiag/" + std::string(65, 'c') + "/state", "{}", "more than 64"},
    };
    for (const Case& c : cases) {
        Batch b;
        const auto r = intake.take(c.topic, c.payload, at(0), steady(0), b);
        EXPECT_EQ(r.taken, CellIntake::Taken::Rejected) << c.topic;
        EXPECT_THAT(r.why, ::testing::HasSubstr(c.why));
        EXPECT_TRUE(b.empty());
    }
    // A deleted retained message is taken and changes nothing.
    Batch b;
    EXPECT_EQ(intake.take(stateTopic(kCell), "", at(0), steady(0), b).taken, CellIntake::Taken::Accepted);
    EXPECT_TRUE(b.empty());

    CellIntake small(2);
    for (const char* cell : {"a", "b"})
        EXPECT_EQ(small.take(statusTopic(cell), "online", at(0), steady(0), b).taken, CellIntake::Taken::Accepted);
    const auto r = small.take(statusTopic("c"), "online", at(0), steady(0), b);
    EXPECT_EQ(r.taken, CellIntake::Taken::OverCellLimit);
    EXPECT_THAT(r.why, ::testing::HasSubstr("more than 2 cells"));
    EXPECT_EQ(small.take(statusTopic("a"), "offline", at(1), steady(1), b).taken, CellIntake::Taken::Accepted);
}

}  // namespace
}  // namespace quv::test
