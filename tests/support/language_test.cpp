/*
 * Checks how GetDBString turns one key text into a call on the installed language library. The
 * fixture puts a recording library into the slot behind languageLibrary and setLanguageLibrary and
 * restores the earlier one afterwards; tests share that slot and must leave it as they found it.
 * Table rows compare both the returned text and the one recorded call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "support/failure.h"
#include "support/language.h"

namespace quv {
namespace {

using test::failureOf;

// Records every call and answers with a text that shows which function was called.
class RecordingLibrary : public LanguageLibrary {
public:
    struct Call {
        bool params;
        std::string module, key, parameters;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

    std::string GetLanguageString(std::string_view module, std::string_view key) override
    {
        calls.push_back({false, std::string(module), std::string(key), {}});
        return "plain:" + std::string(key);
    }
    std::string GetLanguageStringParams(std::string_view module, std::string_view key, std::string_view params) override
    {
        calls.push_back({true, std::string(module), std::string(key), std::string(params)});
        return "params:" + std::string(key) + "/" + std::string(params);
    }
};

class GetDBStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The earlier library must be read before the slot is overwritten, as TearDown has no
        // other way to get it back.
        previous_ = languageLibrary();
        setLanguageLibrary(library_);
    }
    void TearDown() override { setLanguageLibrary(previous_); }

    std::shared_ptr<RecordingLibrary> library_ = std::make_shared<RecordingLibrary>();

private:
    std::shared_ptr<LanguageLibrary> previous_;
};

TEST_F(GetDBStringTest, SplitsAtTheFirstBar)
{
    struct Case {
        const char* key;
        RecordingLibrary::Call call;
        const char* result;
    };
    // A bar selects the params call even with nothing after it: "QuvConfNodeERR|" arrives with
    // empty parameters. Later bars belong to the parameters, so "QuvA|b|c" passes "b|c".
    const Case cases[] = {
        {"QuvDiagNodeReady", {false, "QuvDiag", "QuvDiagNodeReady", ""}, "plain:QuvDiagNodeReady"},
        {"QuvDiagLabel|1", {true, "QuvDiag", "QuvDiagLabel", "1"}, "params:QuvDiagLabel/1"},
        {"QuvConfNodeERR|", {true, "QuvDiag", "QuvConfNodeERR", ""}, "params:QuvConfNodeERR/"},
        {"QuvA|b|c", {true, "QuvDiag", "QuvA", "b|c"}, "params:QuvA/b|c"},
        {"|x", {true, "QuvDiag", "", "x"}, "params:/x"},
        {"", {false, "QuvDiag", "", ""}, "plain:"},
    };
    for (const auto& c : cases) {
        // The recorder outlives the row; without this the count of one below would fail from the
        // second row on.
        library_->calls.clear();
        EXPECT_EQ(GetDBString(c.key), c.result) << c.key;
        ASSERT_EQ(library_->calls.size(), 1u) << c.key;
        EXPECT_EQ(library_->calls.front(), c.call) << c.key;
    }
}

TEST(GetDBString, FailsWithoutALibrary)
{
    const auto previous = languageLibrary();
    setLanguageLibrary(nullptr);
    EXPECT_EQ(failureOf([&] { GetDBString("QuvDiagNodeReady"); }), errDllLoad);
    // EXPECT lets the run go on to this line after a mismatch, so null does not stay installed for
    // later tests.
    setLanguageLibrary(previous);
}

}  // namespace
}  // namespace quv
