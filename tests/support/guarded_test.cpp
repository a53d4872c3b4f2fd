#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/guarded.h"

namespace quv {
namespace {

TEST(GuardedStep, LogsLabelAndDescriptionAndGoesOn)
{
    std::vector<std::string> lines;
    const LogSink sink = [&](const std::string& l) { lines.push_back(l); };
    int ran = 0;
    EXPECT_FALSE(guardedStep(" Op.Step :", sink, [] { throw Failure(errSubscript); }));
    EXPECT_TRUE(guardedStep(" Op.Step :", sink, [&] { ++ran; }));
    EXPECT_FALSE(guardedStep("X: ", sink, [] { throw std::out_of_range("vector"); }));
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " Op.Step :Subscript out of range");
    EXPECT_EQ(lines[1], "X: Subscript out of range");
}

TEST(GuardedStep, WithoutSinkNothingIsLoggedAndAFailingSinkPropagates)
{
    EXPECT_FALSE(guardedStep("L", LogSink{}, [] { throw Failure(errOverflow); }));
    const LogSink broken = [](const std::string&) { throw Failure(errPathNotFound); };
    EXPECT_THROW(guardedStep("L", broken, [] { throw Failure(errOverflow); }), Failure);
}

TEST(TryStep, HandsTheFailureOver)
{
    int number = 0;
    EXPECT_FALSE(tryStep([] { throw Failure(91); }, [&](const Failure& f) { number = f.number(); }));
    EXPECT_EQ(number, 91);
}

}  // namespace
}  // namespace quv
