#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "common/quvtest.h"
#include "platform/lazylogger.h"
#include "platform/logger.h"
#include "platform/platform.h"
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

// The platform of inst with another log limit, for one scope.
class LogLimit {
public:
    explicit LogLimit(std::uintmax_t limit)
    {
        platform::PlatformSettings s = platform::current().settings();
        s.logLimit = limit;
        previous_ = platform::install(std::make_unique<platform::Platform>(s));
    }
    ~LogLimit() { platform::install(std::move(previous_)); }

private:
    std::unique_ptr<platform::Platform> previous_;
};

std::string message(int i) { return "line " + std::to_string(100 + i); }  // 8 characters: 20 bytes a line

// Lines of 20 bytes under a limit of 100: five fit a file, the sixth starts a new one and the
// full file is kept once as QuvLog.TXT.1, replacing the one kept before. Every line arrives
// whole, in order, in one of the two files.
TEST_F(Logger, AFullLogIsKeptOnceAndANewOneBegun)
{
    const LogLimit limit(100);
    cLogger log;
    inst.createLogFile();
    for (int i = 1; i <= 12; ++i) log.Log(message(i));

    const fs::path current = inst.native(inst.logPath());
    const fs::path kept = fs::path(current.string() + ".1");
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(current.string() + ".2"));
    const auto expectLines = [](const fs::path& file, int first, int last) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_LE(text.str().size(), 100u) << file;
        const auto lines = linesOf(text.str());
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(last - first + 1)) << text.str();
        for (int i = first; i <= last; ++i)
            EXPECT_TRUE(std::regex_match(lines[static_cast<std::size_t>(i - first)], entryLine(message(i))))
                << file << ": " << lines[static_cast<std::size_t>(i - first)];
    };
    expectLines(kept, 6, 10);      // lines 1 to 5 went with the first rotation
    expectLines(current, 11, 12);
}

TEST_F(Logger, ALineLongerThanTheLimitIsWrittenWholeIntoAFileOfItsOwn)
{
    const LogLimit limit(100);
    cLogger log;
    inst.createLogFile();
    const std::string longMessage(150, 'x');
    log.Log(message(1));
    log.Log(longMessage);  // rotates the one line away, then fills the new file alone
    log.Log(message(2));   // rotates the long line away
    EXPECT_TRUE(std::regex_match(linesOf(inst.logText()).at(0), entryLine(message(2)))) << inst.logText();
    const std::string keptText = inst.readFile(std::string(inst.logPath()) + ".1");
    ASSERT_EQ(linesOf(keptText).size(), 1u) << keptText;
    EXPECT_TRUE(std::regex_match(linesOf(keptText)[0], entryLine(longMessage)));
}

TEST_F(Logger, LimitZeroLetsTheLogGrow)
{
    const LogLimit limit(0);
    cLogger log;
    inst.createLogFile();
    for (int i = 1; i <= 12; ++i) log.Log(message(i));
    EXPECT_EQ(linesOf(inst.logText()).size(), 12u);
    EXPECT_FALSE(fs::exists(inst.native(inst.logPath()).string() + ".1"));
}

// A FIFO in the log's place, with no one reading it, fails the write at once (75) instead of
// holding the writer in open() for ever.
TEST_F(Logger, AFifoInTheLogsPlaceFailsTheWrite)
{
    fs::create_directories(logFolder());
    ASSERT_EQ(::mkfifo(inst.native(inst.logPath()).c_str(), 0600), 0);
    cLogger log;
    EXPECT_EQ(failureOf([&] { log.Log("lost"); }), errPathFileAccess);
}

}  // namespace
}  // namespace quv
