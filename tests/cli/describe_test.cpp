/*
 * Runs cmdDescribe in-process and compares its one line of JSON, what it leaves in the log file
 * and the UsageError it throws for arguments it can't read. Each call goes through the fixture's
 * run, which captures the output stream and splits it into lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"

namespace quv {
namespace {

// The language of these tests answers every key with the key itself.
class Describe : public test::CliTest {};

TEST_F(Describe, PrintsTheDescriptionLines)
{
    struct Case {
        cli::Args args;
        std::string line;
    };
    // --errprot may stand before or after the text. The second and third rows differ only in the
    // protocol: with 8 as its third value QuvDiagErrGlob 3 gives QuvDiagErrPICB, without a
    // protocol QuvDiagErrPICA.
    const Case cases[] = {
        {{"QuvDiagErrCom 4"}, R"({"lines":["QuvDiagErrComNo","QuvDiagErrBA"," "," "]})"},
        {{"QuvDiagErrGlob 3", "--errprot", "0,0,8,0,0,0,0"}, R"({"lines":["QuvDiagErrPICB"," "," "]})"},
        {{"QuvDiagErrGlob 3"}, R"({"lines":["QuvDiagErrPICA"," "," "]})"},
        {{"--errprot", "1,0,0,3,0,0,0", "QuvDiagErrGlob 2"},
         R"({"lines":["QuvDiagErrHDW","QuvDiagErrRam","QuvDiagErrInt","QuvDiagErrRelay"," "]})"},
        {{"quvdiagerrnoerror"}, R"({"lines":[" "," "," "]})"},
        // Without a log file the unmatched text has no lines at all; a parse failure has marks.
        {{"Unknown 3"}, R"({"lines":[]})"},
        {{"QuvDiagErrGlob"}, R"({"lines":["XXX","XXX","XXX"]})"},
    };
    for (const auto& c : cases) {
        const auto r = run(cli::cmdDescribe, c.args);
        EXPECT_EQ(r.rc, 0);
        ASSERT_EQ(r.lines.size(), 1u) << c.args[0];
        EXPECT_EQ(r.lines[0], c.line) << c.args[0];
    }
    EXPECT_FALSE(inst.exists(inst.logPath()));
}

TEST_F(Describe, LogsWhenTheInstallationHasALogFile)
{
    // The file has to exist before the command runs: Unknown 3 then gives three marks, where the
    // test above gets an empty list.
    inst.createLogFile();
    const auto r = run(cli::cmdDescribe, {"Unknown 3"});
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], R"({"lines":["XXX","XXX","XXX"]})");
    const std::string log = inst.logText();
    EXPECT_NE(log.find(" QuvCircuit.GetErrDescr Log 6"), std::string::npos) << log;
    EXPECT_NE(log.find(" QuvCircuit.GetErrDescr mir geht es nicht gut "), std::string::npos) << log;
}

TEST_F(Describe, RejectsWhatItCannotRead)
{
    // A protocol of three or eight values is refused, and so is 256, one above the byte range.
    const cli::Args wrong[] = {
        {}, {"a", "b"}, {"a", "--errprot"}, {"a", "--errprot", "1,2,3"}, {"a", "--errprot", "1,2,3,4,5,6,256"},
        {"a", "--errprot", "1,2,3,4,5,6,x"}, {"a", "--errprot", "1,2,3,4,5,6,7,8"},
    };
    for (const auto& args : wrong) EXPECT_THROW(run(cli::cmdDescribe, args), cli::UsageError) << args.size();
}

}  // namespace
}  // namespace quv
