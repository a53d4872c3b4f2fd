#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "common/quvtest.h"
#include "platform/lazylogger.h"
#include "platform/logger.h"
#include "support/failure.h"

namespace quv {
namespace {
namespace fs = std::filesystem;
using test::failureOf;

const std::regex kDateLine(R"(\d{4}-\d{2}-\d{2})");
std::regex entryLine(const std::string& message) { return std::regex(R"(\d{2}:\d{2}:\d{2} : )" + message); }

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Logger : public ::testing::Test {
protected:
    fs::path logFolder() const { return inst.driveC() / "DOV/ROBOTER/LOG"; }
    std::string bytes() const
    {
        std::ifstream in(inst.native(inst.logPath()), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    test::TempInstallation inst;
};

TEST_F(Logger, DateLineOnlyWhenTheFileExists)
{
    fs::create_directories(logFolder());
    {
        cLogger log;
        EXPECT_FALSE(cLogger::logFileExists());  // creating a writer does not create the file
    }
    inst.removeLogFile();

    inst.createLogFile();
    EXPECT_TRUE(cLogger::logFileExists());
    cLogger log;
    const auto lines = linesOf(inst.logText());
    ASSERT_EQ(lines.size(), 1u) << inst.logText();
    EXPECT_TRUE(std::regex_match(lines[0], kDateLine)) << lines[0];
}

TEST_F(Logger, EntriesAndTheLastLine)
{
    inst.createLogFile();
    {
        cLogger first;
        cLogger second;
        first.Log(" QuvCircuit.DiagRead :File not found");
        second.Log("Gr\u00F6\u00DFe");
    }
    const auto lines = linesOf(inst.logText());
    ASSERT_EQ(lines.size(), 6u) << inst.logText();
    EXPECT_TRUE(std::regex_match(lines[0], kDateLine)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], kDateLine)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], entryLine(" QuvCircuit\\.DiagRead :File not found"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], entryLine("Gr\u00F6\u00DFe"))) << lines[3];
    EXPECT_TRUE(std::regex_match(lines[4], entryLine("Logging end"))) << lines[4];
    EXPECT_TRUE(std::regex_match(lines[5], entryLine("Logging end"))) << lines[5];
    // The file is in the platform codec, each line ended by a single line feed.
    EXPECT_NE(bytes().find(" : Gr\xF6\xDF" "e\n"), std::string::npos);
}

TEST_F(Logger, LogCreatesAMissingFileInAnExistingFolder)
{
    // The folder exists in other letter case; path components match without regard to letter case.
    fs::create_directories(inst.driveC() / "DOV/Roboter/Log");
    cLogger log;
    log.Log("first");
    EXPECT_TRUE(fs::exists(inst.driveC() / "DOV/Roboter/Log/QuvLog.TXT"));
    EXPECT_TRUE(std::regex_match(linesOf(inst.logText()).at(0), entryLine("first")));
}

TEST_F(Logger, LogFailsWhenTheFolderIsMissing)
{
    ASSERT_FALSE(fs::exists(logFolder()));
    {
        cLogger log;  // neither creation nor destruction may throw
        EXPECT_EQ(failureOf([&] { log.Log("lost"); }), errPathNotFound);
    }
    EXPECT_FALSE(fs::exists(logFolder()));
}

// The switch is read at every write: off, no writer is made and the file stays as it is; on,
// the first write makes the writer (date line) and every write appends.
TEST_F(Logger, LazyWriterFollowsTheSwitch)
{
    inst.createLogFile();
    bool on = false;
    LazyLogger lazy(on);
    lazy.Log("hidden");
    EXPECT_FALSE(lazy.hasWriter());
    EXPECT_EQ(inst.logText(), "");

    on = true;
    lazy.Log("first");
    lazy.Log("second");
    EXPECT_TRUE(lazy.hasWriter());
    const auto lines = linesOf(inst.logText());
    ASSERT_EQ(lines.size(), 3u) << inst.logText();
    EXPECT_TRUE(std::regex_match(lines[0], kDateLine)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], entryLine("first"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], entryLine("second"))) << lines[2];
}

}  // namespace
}  // namespace quv
