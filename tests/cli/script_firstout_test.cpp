// The script's first-out: firstout, ack and model's firstOut through the reads of a simulated
// circuit: the start's baseline, the first read that turns tiles, later drops, two in one
// read, the acknowledge, every node ready again, a restart, a return from a detail view.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace quv {
namespace {

class ScriptFirstOut : public test::CliTest {
protected:
    ScriptFirstOut()
    {
        configurationFile();
        inst.writeFile(kSimFile, image({}));
    }

    // Four nodes, each ready but for those whose emergency stop is open.
    static std::string image(const std::set<int>& open)
    {
        std::vector<std::string> nodes;
        for (int n = 1; n <= 4; ++n)
            nodes.push_back(std::to_string(n - 1) + (open.contains(n) ? ",253,255,253,253,1" : ",255,255,255,255,1"));
        return simulationText(nodes);
    }
    // "simfile" of a file with the image, for a line of the script.
    std::string simfile(const std::set<int>& open)
    {
        std::string name = "open";
        for (const int n : open) name += "-" + std::to_string(n);
        return "simfile " + nativeFile(name + ".dat", image(open)) + "\n";
    }
    // What the script printed for its firstout lines, in order.
    std::vector<std::string> firstOuts(const std::string& text)
    {
        std::vector<std::string> r;
        for (const auto& l : run(cli::cmdScript, {nativeFile("script.txt", text)}).lines)
            if (l.starts_with("{\"firstOut\"")) r.push_back(l);
        return r;
    }
};

TEST_F(ScriptFirstOut, FollowsTheReadsOfTheCircuit)
{
    inst.writeFile(kSimFile, image({2}));
    const std::vector<std::string> heard = firstOuts(
        "InitQuv -1\n"
        "firstout\n"  // node 2 open at the start: the baseline
        + simfile({2, 3}) + "tick\nfirstout\n"  // node 3 turns in the first changed read
        + simfile({1, 2, 3}) + "tick\nfirstout\n"  // a later drop adds nothing
        + "ack\nfirstout\n"
        + "tick\nfirstout\n"  // unchanged: nothing
        + simfile({1, 2}) + "tick\nfirstout\n"  // a node turning ready turns nothing
        + simfile({}) + "tick\nfirstout\n"  // every node ready
        + simfile({1, 4}) + "tick\nfirstout\n"  // two in one read
        + simfile({}) + "tick\nfirstout\n");  // every node ready again clears it
    EXPECT_EQ(heard, (std::vector<std::string>{R"({"firstOut":[]})", R"({"firstOut":[3]})", R"({"firstOut":[3]})",
                                               R"({"firstOut":[]})", R"({"firstOut":[]})", R"({"firstOut":[]})",
                                               R"({"firstOut":[]})", R"({"firstOut":[1,4]})", R"({"firstOut":[]})"}));
}

// model ends with the first-out, after every field that was there before it.
TEST_F(ScriptFirstOut, ModelEndsWithIt)
{
    const auto r = run(cli::cmdScript, {nativeFile("script.txt", "InitQuv -1\n" + simfile({3}) + "tick\nmodel\n")});
    ASSERT_EQ(r.rc, 0);
    ASSERT_FALSE(r.lines.empty());
    const std::string& m = r.lines.back();
    EXPECT_TRUE(m.ends_with(R"j("notLiveText":"","firstOut":[3]})j")) << m;
}

// A restart takes what it finds as the baseline; a return to the circuit view reads, and its
// read turns the tiles that dropped while the detail view was open.
TEST_F(ScriptFirstOut, ARestartIsANewBaselineAndTheReturnFromAViewReads)
{
    const std::vector<std::string> heard = firstOuts(
        "InitQuv -1\n" + simfile({2}) + "tick\nfirstout\n"
        + "InitQuv -1\nfirstout\n"
        + simfile({2, 4}) + "tick\nfirstout\n"
        + "ack\nShowState\n" + simfile({1, 2, 4}) + "tick\nfirstout\n"
        + "CloseView\nfirstout\n");
    EXPECT_EQ(heard, (std::vector<std::string>{R"({"firstOut":[2]})", R"({"firstOut":[]})", R"({"firstOut":[4]})",
                                               R"({"firstOut":[]})", R"({"firstOut":[1]})"}));
}

TEST_F(ScriptFirstOut, AckAndFirstoutTakeNoArguments)
{
    for (const char* line : {"ack 1\n", "firstout 2\n"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(run(cli::cmdScript, {nativeFile("script.txt", std::string("InitQuv -1\n") + line)}), cli::UsageError);
    }
}

}  // namespace
}  // namespace quv
