/*
 * Checks how a scroll bar keeps its Value between Min and Max, in whichever order those two stand,
 * and when it fires change. Setting a value outside the range fails, while stepping or narrowing
 * the range moves the value to the nearest end. Most tests build a Bar, which sets the range and
 * then records the value at each change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/quvtest.h"
#include "form/scrollbar.h"

namespace quv::form {
namespace {

using test::failureOf;

struct Bar {
    ScrollBar bar{"HScroll1", Orientation::Horizontal};
    std::vector<int16_t> seen;  // Value at each change
    Bar(int16_t min, int16_t max)
    {
        bar.setMin(min);
        bar.setMax(max);
        // Connected after the range is set, so a value pulled in by setMin or setMax here leaves
        // no record.
        bar.change.connect([this] { seen.push_back(bar.Value()); });
    }
};

TEST(ScrollBar, ValueOutsideTheRangeFailsAndLeavesEverythingAsItWas)
{
    struct Case {
        int16_t min, max, value;
        int expected;  // failure number, 0 = taken
    } cases[] = {
        {0, 100, 100, 0},   {0, 100, 101, 380}, {0, 100, -1, 380}, {1, 100, 0, 380},
        {100, 0, 50, 0},    {100, 0, 101, 380}, {100, 0, -1, 380}, {5, 5, 5, 0},
    };
    for (const auto& c : cases) {
        Bar b(c.min, c.max);
        // Not necessarily 0: with the range 1..100 the bar already stands at 1.
        const int16_t before = b.bar.Value();
        b.seen.clear();
        EXPECT_EQ(failureOf([&] { b.bar.setValue(c.value); }), c.expected) << c.min << ".." << c.max << " <- " << c.value;
        if (c.expected != 0) {
            EXPECT_EQ(b.bar.Value(), before);
            EXPECT_TRUE(b.seen.empty());
        } else {
            EXPECT_EQ(b.bar.Value(), c.value);
        }
    }
}

TEST(ScrollBar, ChangeFiresForADifferentValueOnlyAlsoFromCode)
{
    Bar b(0, 100);
    b.bar.setValue(10);
    b.bar.setValue(10);
    b.bar.setValue(0);
    // The second 10 fired nothing, and a return to the starting value counts as a change like any
    // other.
    EXPECT_EQ(b.seen, (std::vector<int16_t>{10, 0}));
}

TEST(ScrollBar, AHandlerMaySnapTheValueItWasCalledFor)
{
    // The pattern of the scroll handlers: the handler sets the bar to a snapped value, the change
    // this fires finds nothing to do.
    ScrollBar bar("HScroll1", Orientation::Horizontal);
    bar.setMax(100);
    int calls = 0;
    bar.change.connect([&] {
        ++calls;
        // Rounds up to a multiple of 33 by integer division: 10 gives 42 / 33 * 33 = 33. Setting
        // 33 calls the handler again, where 65 / 33 * 33 is 33 once more, so the recursion ends
        // after two calls. At 100 the result would be 132, which the next line caps to stay in
        // range.
        const int16_t snapped = static_cast<int16_t>((bar.Value() + 32) / 33 * 33);
        if (snapped != bar.Value()) bar.setValue(snapped > 100 ? int16_t{100} : snapped);
    });
    bar.setValue(10);
    EXPECT_EQ(bar.Value(), 33);
    EXPECT_EQ(calls, 2);
}

TEST(ScrollBar, NarrowingTheRangePullsTheValueInWithAChange)
{
    Bar b(0, 100);
    b.bar.setValue(80);
    b.seen.clear();
    b.bar.setMax(50);
    EXPECT_EQ(b.bar.Value(), 50);
    b.bar.setMin(60);  // the range is now 50..60 (Min above Max)
    EXPECT_EQ(b.bar.Value(), 50);
    // The range becomes 60..70, so 50 is now too low and moves up to 60.
    b.bar.setMax(70);
    EXPECT_EQ(b.bar.Value(), 60);
    EXPECT_EQ(b.seen, (std::vector<int16_t>{50, 60}));
}

TEST(ScrollBar, StepsStopAtTheEndsAndChangesMustBePositive)
{
    Bar b(1, 100);
    b.bar.setSmallChange(30);
    b.bar.setLargeChange(60);
    b.bar.stepLarge(+1);
    b.bar.stepSmall(+1);
    b.bar.stepSmall(+1);
    // From 1 the steps give 61 and 91, then 121 is cut to 100. A step past the end stops there
    // instead of failing with 380.
    EXPECT_EQ(b.seen, (std::vector<int16_t>{61, 91, 100}));
    b.bar.stepLarge(-1);
    b.bar.stepLarge(-1);
    // 100 goes to 40, and the next step would reach -20, so it stops at the minimum of 1.
    EXPECT_EQ(b.bar.Value(), 1);
    EXPECT_EQ(failureOf([&] { b.bar.setSmallChange(0); }), 380);
    EXPECT_EQ(failureOf([&] { b.bar.setLargeChange(-3); }), 380);
    EXPECT_EQ(b.bar.SmallChange(), 30);
}

}  // namespace
}  // namespace quv::form
