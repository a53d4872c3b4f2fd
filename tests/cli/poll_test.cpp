/*
 * Runs the poll command on simulated circuits and checks the JSON line printed for each read, the
 * exit code and the error text. A test writes the simulation file before the run, or leaves it out
 * to make the reads fail. Lines are compared whole, or searched where one part matters.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "cli_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

class Poll : public test::CliTest {};

TEST_F(Poll, SimulationReadsChangedThenUnchanged)
{
    // A record's first field comes back one higher as NodeNo and the rest follow in order:
    // 0,255,1,255,255,15 becomes NodeNo 1, inputs 255, 1, 255, 255 and ModType 15.
    inst.writeFile(kSimFile, simulationText({"0,255,1,255,255,15", "1,255,1,247,255,10"}));
    const auto r = run(cli::cmdPoll, {"--sim", "--count", "2"});
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    const std::string nodes =
        R"j("nodes":[{"NodeNo":1,"InDataA1":255,"InDataA2":1,"InDataB1":255,"InDataB2":255,"ModType":15},)j"
        R"j({"NodeNo":2,"InDataA1":255,"InDataA2":1,"InDataB1":247,"InDataB2":255,"ModType":10}])j";
    EXPECT_EQ(r.lines[0], R"j({"rc":6,"iInitOk":0,"iExistNode":2,"iOpModeHDW":0,"ErrProt":[0,0,0,0,0,0,0],"events":[],)j" + nodes +
                              "}");
    // Unchanged: the records adopted from the first read come back.
    EXPECT_EQ(r.lines[1], R"j({"rc":5,"iInitOk":0,"iExistNode":2,"iOpModeHDW":0,"ErrProt":[0,0,0,0,0,0,0],"events":[],)j" + nodes +
                              "}");
}

TEST_F(Poll, ReportsOfTheModelAreListedWithTheirRead)
{
    // The 7 that opens the second argument is expected twice, as the first ErrProt value and
    // inside the event [8,7].
    inst.writeFile(kSimFile, simulationText({"0,255,255,255,255,1", "255,0,0,0,0,0"}, "7,0,0,0,0,0"));
    const auto r = run(cli::cmdPoll, {"--sim"});
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NE(r.lines[0].find(R"j("events":[[8,7],[104,-1]])j"), std::string::npos) << r.lines[0];
    EXPECT_NE(r.lines[0].find(R"j("ErrProt":[7,0,0,0,0,0,0])j"), std::string::npos) << r.lines[0];
}

// A simulation file that cannot be counted is reported once and does not end the command: every
// read still runs and fails.
TEST_F(Poll, MissingSimulationFileIsReportedAndTheReadsGoOn)
{
    std::ostringstream err;
    std::streambuf* const previous = std::cerr.rdbuf(err.rdbuf());
    const auto r = run(cli::cmdPoll, {"--sim", "--count", "2"});
    std::cerr.rdbuf(previous);
    // This is the command's exit code; the rc in each printed line belongs to the read.
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(err.str(), "quvdiag-cli: poll: simulation node count: " + standardDescription(errFileNotFound) + "\n");
    ASSERT_EQ(r.lines.size(), 2u);
    for (const auto& line : r.lines)
        EXPECT_EQ(line, R"j({"rc":0,"iInitOk":0,"iExistNode":255,"iOpModeHDW":0,"ErrProt":[0,0,0,0,0,0,0],"events":[],"nodes":[]})j");
}

TEST_F(Poll, WrongOptionsAreUsageErrors)
{
    const cli::Args cases[] = {{"--count", "0"}, {"--count"}, {"--count", "x"}, {"--fast"}};
    for (const auto& args : cases) EXPECT_THROW(run(cli::cmdPoll, args), cli::UsageError) << args[0];
}

}  // namespace
}  // namespace quv
