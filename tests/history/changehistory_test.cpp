// The history keeps every difference between two changed reads, and only those; the ring keeps
// the newest; the drops of a bouncing input are counted with their shortest and longest.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "history/changehistory.h"

namespace quv::history {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

const Time t0 = Time{} + 24h * 20000;

// An image of count nodes, all ready, at t0 + ms.
CircuitImage image(int count, std::chrono::milliseconds ms, uint8_t protocol = 0)
{
    CircuitImage i;
    i.at = t0 + ms;
    i.nodes.resize(static_cast<std::size_t>(count));
    i.protocolCode = protocol;
    return i;
}

CircuitImage with(CircuitImage i, int node, int input, bool notReady, int16_t displayState)
{
    auto& n = i.nodes[static_cast<std::size_t>(node - 1)];
    n.states[static_cast<std::size_t>(input - 1)] = notReady;
    n.displayState = displayState;
    return i;
}

TEST(ChangeHistory, KeepsEachDifferenceOfAChangedRead)
{
    ChangeHistory h;
    h.setInputNames({"a", "b", "c", "d", "e", "f", "Door B"}, "error protocol", "live");
    EXPECT_EQ(h.addRead(image(3, 0ms)), 0u) << "the first image is the baseline";

    // Node 2 input 7 drops, and node 3 changes its display state alone (a protocol bit, say).
    auto second = with(image(3, 200ms, 4), 2, 7, true, 1);
    second.nodes[2].displayState = 2;
    EXPECT_EQ(h.addRead(second), 3u);
    const std::vector<HistoryEvent> expected = {
        {t0 + 200ms, 2, 7, "Door B", 0, 1, 1},
        {t0 + 200ms, 3, 0, "", 0, 2, 2},
        {t0 + 200ms, kCircuit, kInputProtocol, "error protocol", 0, 4, 0},
    };
    EXPECT_EQ(std::vector<HistoryEvent>(h.events().begin(), h.events().end()), expected);

    // The same image again adds nothing; another node count starts a new baseline.
    EXPECT_EQ(h.addRead(second), 0u);
    EXPECT_EQ(h.addRead(image(4, 400ms)), 0u);
    EXPECT_EQ(h.addRead(with(image(4, 600ms), 4, 1, true, 1)), 1u);
    h.restart();
    EXPECT_EQ(h.addRead(image(4, 800ms)), 0u) << "after a restart the next read is a baseline";
}

TEST(ChangeHistory, TheRingKeepsTheNewest)
{
    ChangeHistory h(3);
    h.addRead(image(1, 0ms));
    for (int i = 1; i <= 5; ++i) h.addRead(with(image(1, std::chrono::milliseconds(i * 200)), 1, 1, i % 2 == 1, 0));
    ASSERT_EQ(h.events().size(), 3u);
    EXPECT_EQ(h.events().front().at, t0 + 600ms);
    EXPECT_EQ(h.events().back().at, t0 + 1000ms);

    // Events read back from a file come before the ones of this run, and the ring still holds 3.
    h.adopt({{t0 - 2s, 1, 2, "x", 0, 1, 1}, {t0 - 1s, 1, 2, "x", 1, 0, 0}});
    ASSERT_EQ(h.events().size(), 3u);
    EXPECT_EQ(h.events().front().at, t0 + 600ms);
}

TEST(ChangeHistory, DropsOfABouncingInputWithTheirShortestAndLongest)
{
    ChangeHistory h;
    h.addRead(image(4, 0ms));
    // Node 4 input 7 drops for 40, 300 and 120 ms; input 8 drops once and stays down.
    struct Step {
        int ms;
        bool down;
    };
    const Step steps[] = {{1000, true}, {1040, false}, {2000, true}, {2300, false}, {3000, true}, {3120, false}};
    for (const auto& s : steps) h.addRead(with(image(4, std::chrono::milliseconds(s.ms)), 4, 7, s.down, s.down));
    h.addRead(with(with(image(4, 4000ms), 4, 7, false, 1), 4, 8, true, 1));

    const DropStats s = h.dropStats(4, 7);
    EXPECT_EQ(s.drops, 3);
    EXPECT_EQ(s.shortest, 40ms);
    EXPECT_EQ(s.longest, 300ms);
    const DropStats open = h.dropStats(4, 8);
    EXPECT_EQ(open.drops, 1);
    EXPECT_FALSE(open.shortest) << "a drop that has not ended has no duration yet";
    EXPECT_EQ(h.dropStats(3, 7).drops, 0);
}

TEST(ChangeHistory, LiveChangesAreCircuitEvents)
{
    ChangeHistory h;
    std::vector<HistoryEvent> heard;
    h.onEvent = [&](const HistoryEvent& e) { heard.push_back(e); };
    h.addLive(false, t0);
    h.addLive(true, t0 + 1500ms);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], (HistoryEvent{t0, kCircuit, kInputLive, "live", 1, 0, 0}));
    EXPECT_EQ(heard[1].newValue, 1);
}

// A view over the ring learns from each change what was appended and what dropped, and numbers
// the events it shows by added(): told once per read, however many events the read added.
TEST(ChangeHistory, ListenersHearWhatEachChangeAppendedAndDropped)
{
    ChangeHistory h(3);
    std::vector<HistoryChange> heard;
    const HistoryListening listening = h.listen([&](const HistoryChange& c) { heard.push_back(c); });
    h.addRead(image(2, 0ms));
    EXPECT_TRUE(heard.empty()) << "a baseline adds nothing and tells nothing";

    // Two inputs at once: one change; then the ring of three wraps by one, then by two.
    h.addRead(with(with(image(2, 200ms), 1, 1, true, 1), 2, 1, true, 1));
    h.addRead(with(with(image(2, 400ms), 1, 1, true, 1), 2, 1, false, 0));
    h.addRead(with(with(image(2, 600ms), 1, 1, false, 0), 2, 1, true, 1));
    h.addLive(false, t0 + 800ms);
    struct Told {
        std::size_t appended, dropped;
    };
    const Told expected[] = {{2, 0}, {1, 0}, {2, 2}, {1, 1}};
    ASSERT_EQ(heard.size(), std::size(expected));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].appended, expected[i].appended);
        EXPECT_EQ(heard[i].dropped, expected[i].dropped);
        EXPECT_FALSE(heard[i].replaced);
    }
    EXPECT_EQ(h.added(), 6u);
    ASSERT_EQ(h.events().size(), 3u);
    // The oldest kept is number added() - 3: the fourth event taken, node 1 ready again.
    EXPECT_EQ(h.events().front(), (HistoryEvent{t0 + 600ms, 1, 1, "input 1", 1, 0, 0}));

    // Adopted events go before the kept ones: the whole ring is new to a view, and the numbers
    // go on rising.
    heard.clear();
    h.adopt({{t0 - 1s, 1, 2, "x", 0, 1, 1}});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].replaced);
    EXPECT_GE(h.added(), 6u);
    EXPECT_GE(h.added(), h.events().size());
}

TEST(ChangeHistory, AListeningMayOutliveItsHistoryAndEndsWhenItGoes)
{
    int heard = 0;
    HistoryListening kept;
    {
        ChangeHistory h;
        HistoryListening ended = h.listen([&](const HistoryChange&) { ++heard; });
        kept = h.listen([&](const HistoryChange&) { ++heard; });
        ended.disconnect();
        h.addLive(false, t0);
        EXPECT_EQ(heard, 1) << "a disconnected listener hears nothing";
    }
    kept.disconnect();  // its history is gone: nothing to disconnect from, and no harm done
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace quv::history
