#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <iterator>
#include <string>

#include "cli_fixture.h"

namespace quv {
namespace {

class Eval : public test::CliTest {
protected:
    // Node 1 with every input set; node 2 with bit 1 dropped in A1, B1 and B2 (state 7,
    // "QuvDiagEStopX") and nothing else wrong.
    std::string image()
    {
        return nativeFile("image.dat", simulationText({"0,255,255,255,255,1", "1,253,255,253,253,1"}));
    }
};

TEST_F(Eval, ABitPatternGivesItsStates)
{
    const auto r = run(cli::cmdEval, {image()});
    ASSERT_EQ(r.lines.size(), 1u);
    const std::string& line = r.lines[0];
    EXPECT_NE(line.find(R"j("states":[false,false,false,false,false,false,false,false,false,true,false,true],"IsNodeState":0)j"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(R"j("states":[false,false,false,false,false,false,true,false,false,true,false,true],"IsNodeState":1)j"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("iNodeEntry"), std::string::npos);
}

TEST_F(Eval, HideListsAreReadAsANodeElementReadsThem)
{
    struct Case {
        const char* list;
        const char* flags;
        int node2;  // IsNodeState of node 2
    };
    const Case cases[] = {
        {"7,8", "[-1,-1,-1,-1,-1,-1,0,0,-1,-1,-1,-1]", 0},
        {"\"1,7\"", "[0,-1,-1,-1,-1,-1,0,-1,-1,-1,-1,-1]", 0},
        // At most two characters hide nothing.
        {"7", "[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]", 1},
        {"1,2", "[0,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]", 1},
        // A number outside 1 to 12 hides everything.
        {"3,13", "[0,0,0,0,0,0,0,0,0,0,0,0]", 0},
    };
    const std::string file = image();
    for (const auto& c : cases) {
        const auto r = run(cli::cmdEval, {file, "--hide", c.list});
        ASSERT_EQ(r.lines.size(), 1u) << c.list;
        const auto j = nlohmann::json::parse(r.lines[0]);
        EXPECT_EQ(j["iNodeEntry"], nlohmann::json::parse(c.flags)) << c.list;
        ASSERT_EQ(j["nodes"].size(), 2u) << r.lines[0];
        EXPECT_EQ(j["nodes"][1]["NodeNo"], 2);
        EXPECT_EQ(j["nodes"][1]["IsNodeState"], c.node2) << c.list;
    }
}

TEST_F(Eval, AFileThatIsNoImageFails)
{
    EXPECT_EQ(run(cli::cmdEval, {(inst.root() / "missing.dat").string()}).rc, 1);
    EXPECT_THROW(run(cli::cmdEval, {image(), "--hide"}), cli::UsageError);
}

}  // namespace
}  // namespace quv

namespace quv {
namespace {

class EvalErrorRows : public test::CliTest {};

TEST_F(EvalErrorRows, TheErrorViewsRowsFollowTheNodesAndTheProtocol)
{
    struct Case {
        const char* protocol;
        const char* marked;
        const char* rows;
    };
    const Case cases[] = {
        {"0,0,0,0,0,0", "1", R"("errorRows":["QuvDiagErrNoError"])"},
        // Global bit 3 counts as an error without a row text of its own: an empty row.
        {"0,3,8,0,0,0", "1", R"("errorRows":["QuvDiagErrCom 0","QuvDiagErrCom 1",""])"},
        // Node 2's channel B lacks bit 5 of its second byte.
        {"0,0,0,0,0,0", "2", R"("errorRows":["QuvDiagErr2CH 5"])"},
    };
    for (const auto& c : cases) {
        const std::string file =
            nativeFile("image.dat", simulationText({"0,255,255,255,255,1", "1,255,255,255,223,1"}, c.protocol));
        const auto r = run(cli::cmdEval, {file, "--marked", c.marked});
        ASSERT_EQ(r.lines.size(), 1u);
        const std::string& line = r.lines[0];
        EXPECT_NE(line.find(c.rows), std::string::npos) << line;
        // Appended after everything eval printed before.
        const auto j = nlohmann::ordered_json::parse(line);
        ASSERT_FALSE(j.empty());
        EXPECT_EQ(std::prev(j.end()).key(), "errorRows") << line;
    }
}

}  // namespace
}  // namespace quv
