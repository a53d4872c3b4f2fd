/*
 * Checks the helpers that run a step and turn its exception into a false result, either logged
 * through a sink or handed to a callback. Both are expected to see the same failure that asFailure
 * derives from the exception, so number and description agree whichever way a step is run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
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
    // The exception's own text "vector" is not logged; an out_of_range gets the standard subscript
    // description.
    EXPECT_FALSE(guardedStep("X: ", sink, [] { throw std::out_of_range("vector"); }));
    EXPECT_EQ(ran, 1);
    // Two lines for three steps: the successful one writes nothing.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " Op.Step :Subscript out of range");
    EXPECT_EQ(lines[1], "X: Subscript out of range");
}

TEST(GuardedStep, WithoutSinkNothingIsLoggedAndAFailingSinkPropagates)
{
    // An empty sink must be tested for before use, since calling an empty std::function throws
    // std::bad_function_call.
    EXPECT_FALSE(guardedStep("L", LogSink{}, [] { throw Failure(errOverflow); }));
    const LogSink broken = [](const std::string&) { throw Failure(errPathNotFound); };
    // The sink's failure arises while the step's own is being handled, and it reaches the caller
    // instead of becoming a false result.
    EXPECT_THROW(guardedStep("L", broken, [] { throw Failure(errOverflow); }), Failure);
}

TEST(TryStep, HandsTheFailureOver)
{
    int number = 0;
    EXPECT_FALSE(tryStep([] { throw Failure(91); }, [&](const Failure& f) { number = f.number(); }));
    EXPECT_EQ(number, 91);
}

// An exception of another library than ours, with its own text.
class ForeignError : public std::exception {
public:
    const char* what() const noexcept override { return "socket closed"; }
};

TEST(AsFailure, TurnsEveryStandardExceptionIntoAFailure)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        int32_t number;
        const char* description;
    };
    // Standard exceptions derive from one another, so the specific ones must be recognised before
    // the general: out_of_range is a logic_error too, yet gets errSubscript, while
    // invalid_argument falls through to errInternal and keeps its text after "Internal error: ".
    // bad_array_new_length is a bad_alloc and shares its result.
    const Case cases[] = {
        {"a failure", [] { throw Failure(errPathNotFound, "C:\\DOV\\LOG"); }, errPathNotFound, "C:\\DOV\\LOG"},
        {"out of memory", [] { throw std::bad_alloc(); }, 7, "Out of memory"},
        {"an array too large", [] { throw std::bad_array_new_length(); }, 7, "Out of memory"},
        {"out of range", [] { throw std::out_of_range("vector::at"); }, errSubscript, "Subscript out of range"},
        {"a runtime error", [] { throw std::runtime_error("boom"); }, errInternal, "Internal error: boom"},
        {"a logic error", [] { throw std::invalid_argument("stoi"); }, errInternal, "Internal error: stoi"},
        {"a foreign exception", [] { throw ForeignError(); }, errInternal, "Internal error: socket closed"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.name << ": nothing thrown";
        } catch (const std::exception& e) {
            const Failure f = asFailure(e);
            EXPECT_EQ(f.number(), c.number) << c.name;
            EXPECT_EQ(f.description(), c.description) << c.name;
        }
        // The guarded steps see the same failure.
        std::vector<std::string> lines;
        // The raise function runs again for each helper, so every one handles a newly thrown
        // exception.
        EXPECT_FALSE(guardedStep("Step: ", [&](const std::string& l) { lines.push_back(l); }, c.raise)) << c.name;
        EXPECT_EQ(lines, std::vector<std::string>{std::string("Step: ") + c.description}) << c.name;
        int32_t number = 0;
        EXPECT_FALSE(tryStep(c.raise, [&](const Failure& f) { number = f.number(); })) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
}

}  // namespace
}  // namespace quv
