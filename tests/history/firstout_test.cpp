// The first-out rule read by read: the start's baseline, the first read that turns tiles from
// ready, later drops, drops in one read, states that do not count, the acknowledge, every tile
// ready again, a changed node count.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "history/firstout.h"

namespace quv::history {
namespace {

using namespace std::chrono_literals;
using States = std::vector<int16_t>;
using Nodes = std::vector<int16_t>;

// A day after the clock's epoch, so a time that was never set, and is still the default, cannot
// pass for it.
const FirstOut::Time t0 = FirstOut::Time{} + 24h;

// s: start with the states, r: a changed read of the states, a: acknowledge.
struct Step {
    char op;
    // One state for each node, node 1 first; empty for an acknowledge, which takes none.
    States states;
    // Node numbers counted from 1, not indexes: the states {0, 0, 1, 0} give {3}.
    Nodes firstOut;  // the set after the step
    // True when the step altered the set, be it filled or emptied; a read with new states that
    // leaves the set as it was returns false.
    bool changed;    // what the step returned
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(FirstOut, FollowsTheRuleReadByRead)
{
    // State 0 is ready, 1 not ready, 2 error, 3 not ready with a protocol and -1 not evaluated. A
    // tile turns when it goes from 0 to 1, 2 or 3 between one read and the next. So in {0, 0},
    // {-1, 0}, {1, 0}, {1, 2} node 1 never turns, as it reaches 1 from -1, and node 2 alone is
    // first-out. The comparison is with the read before and not with the baseline, which is why a
    // tile that was down at the start can still turn later.
    const Case cases[] = {
        {"not ready at the start is the baseline, never first-out",
         {{'s', {1, 0, 0}, {}, false}, {'r', {1, 0, 0}, {}, false}, {'r', {1, 1, 0}, {2}, true}}},
        {"the first read that turns a tile fixes the set; later drops add nothing",
         {{'s', {0, 0, 0, 0}, {}, false},
          {'r', {0, 0, 1, 0}, {3}, true},
          {'r', {0, 1, 1, 1}, {3}, false},
          {'r', {2, 1, 1, 1}, {3}, false}}},
        {"tiles that turn in the same read are first-out together",
         {{'s', {0, 0, 0, 0}, {}, false}, {'r', {1, 0, 2, 0}, {1, 3}, true}}},
        {"error and not ready with a protocol turn a tile as not ready does",
         {{'s', {0, 0, 0}, {}, false}, {'r', {2, 3, 0}, {1, 2}, true}}},
        {"a state that could not be evaluated turns nothing, and nothing turns from it",
         {{'s', {0, 0}, {}, false}, {'r', {-1, 0}, {}, false}, {'r', {1, 0}, {}, false}, {'r', {1, 2}, {2}, true}}},
        {"a read that turns nothing leaves it armed",
         {{'s', {1, 1, 0}, {}, false}, {'r', {0, 1, 0}, {}, false}, {'r', {0, 1, 1}, {3}, true}}},
        {"after an acknowledge the next turn counts; tiles still not ready do not",
         {{'s', {0, 0, 0}, {}, false},
          {'r', {0, 1, 0}, {2}, true},
          {'a', {}, {}, true},
          {'r', {0, 1, 0}, {}, false},
          {'r', {0, 1, 1}, {3}, true}}},
        {"an acknowledge with nothing set changes nothing", {{'s', {0, 0}, {}, false}, {'a', {}, {}, false}}},
        {"every tile ready again clears it and arms it",
         {{'s', {0, 0}, {}, false},
          {'r', {1, 0}, {1}, true},
          {'r', {1, 1}, {1}, false},
          {'r', {0, 0}, {}, true},
          {'r', {0, 1}, {2}, true}}},
        {"the first-out tile ready again while others are not keeps the set",
         {{'s', {0, 0}, {}, false}, {'r', {1, 0}, {1}, true}, {'r', {0, 1}, {1}, false}}},
        {"a baseline tile that became ready and drops again is a drop",
         {{'s', {1, 0}, {}, false}, {'r', {0, 0}, {}, false}, {'r', {1, 0}, {1}, true}}},
        {"another node count is a new baseline",
         {{'s', {0, 0}, {}, false}, {'r', {1, 0}, {1}, true}, {'r', {1, 0, 0}, {}, true}, {'r', {1, 1, 0}, {2}, true}}},
        {"a new start is a new baseline", {{'s', {0, 0}, {}, false}, {'r', {0, 1}, {2}, true}, {'s', {0, 1}, {}, true}}},
        {"without a start the first read is the baseline", {{'r', {1, 0}, {}, false}, {'r', {1, 1}, {2}, true}}},
    };
    for (const Case& c : cases) {
        // A fresh rule for each case, so no set or baseline carries over from the case before.
        FirstOut f;
        auto at = t0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            at += 200ms;
            bool changed = false;
            switch (s.op) {
            case 's': changed = f.start(s.states); break;
            case 'r': changed = f.read(s.states, at); break;
            // Stands for 'a', but takes any other letter too, so a mistyped op in the table would
            // run as an acknowledge.
            default: changed = f.acknowledge(); break;
            }
            // Steps are counted from 1 here, so the first entry of a case, usually its start, is
            // step 1.
            const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
            EXPECT_EQ(f.nodes(), s.firstOut) << where;
            EXPECT_EQ(changed, s.changed) << where;
            // Armed and an empty set go together after each step, a start and an acknowledge
            // included; a set that is filled is what keeps later drops out.
            EXPECT_EQ(f.armed(), s.firstOut.empty()) << where;
        }
    }
}

// The history flags the drops of the read that fixed the set, and no read after it.
TEST(FirstOut, TellsWhichReadFixedTheSetAndWhen)
{
    FirstOut f;
    f.start({0, 0, 0});
    EXPECT_FALSE(f.fixedByLastRead());
    EXPECT_FALSE(f.fixedAt());
    // Nodes 2 and 3 turn in one read, so both belong to the set and share its time.
    f.read({0, 1, 1}, t0);
    EXPECT_TRUE(f.fixedByLastRead());
    EXPECT_EQ(f.fixedAt(), t0);
    EXPECT_TRUE(f.contains(2));
    EXPECT_TRUE(f.contains(3));
    EXPECT_FALSE(f.contains(1));
    // Node 1 does turn here, from 0 to 1, but the set is already filled. The flag speaks of the
    // last read alone and falls back to false, while the time belongs to the set and stays.
    f.read({1, 1, 1}, t0 + 200ms);
    EXPECT_FALSE(f.fixedByLastRead()) << "a later drop fixes nothing";
    EXPECT_EQ(f.fixedAt(), t0) << "the set keeps the time of the read that fixed it";
    // Emptying the set takes its time away too; it does not make the tiles ready, which are all
    // still at 1.
    f.acknowledge();
    EXPECT_FALSE(f.fixedAt());
    // Needed before the next drop: straight after {1, 1, 1}, the states {0, 0, 1} would turn
    // nothing, because node 3 would go from 1 to 1. With all three ready in between, it goes from
    // 0 to 1 and fixes a new set with a new time.
    f.read({0, 0, 0}, t0 + 400ms);
    f.read({0, 0, 1}, t0 + 600ms);
    EXPECT_TRUE(f.fixedByLastRead());
    EXPECT_EQ(f.fixedAt(), t0 + 600ms);
}

}  // namespace
}  // namespace quv::history
