// A text file read line by line hands on the lines of the text the whole read gives, split at
// "\n" as a stream's getline splits it, also where a line is longer than the reader's buffer, and
// fails as the whole read fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "platform/textfile.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Lines linesOf(const std::string& path, std::size_t limit)
{
    Lines lines;
    readTextFileLines(path, limit, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

// The lines getline finds in text.
Lines getlines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class TextFileLines : public ::testing::Test {
protected:
    std::string put(const std::string& bytes) const
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file.string();
    }
    test::TempInstallation inst;
    fs::path file = inst.root() / "text.txt";
};

TEST_F(TextFileLines, HandsOnTheLinesOfTheWholeText)
{
    const std::string longLine(std::size_t{3} << 20, 'x');  // three times the reader's buffer
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"lines", "a\nbc\nd\n"},
        {"no line break at the end", "a\nb"},
        {"empty lines", "\n\na\n\n"},
        {"a line break alone", "\n"},
        {"nothing", ""},
        {"CR LF: the CR stays", "a\r\nb\r\n"},
        {"a lone CR is no line break", "a\rb\n"},
        {"a line longer than the buffer", "a\n" + longLine + "\nb\n"},
        {"a long line last, without a break", "a\n" + longLine},
        {"single-byte text decoded", "caf\xe9\n\x80 5\n"},
    };
    for (const auto& c : cases) {
        const std::string path = put(c.bytes);
        EXPECT_EQ(linesOf(path, limits::kScenario), getlines(readTextFile(path, limits::kScenario))) << c.what;
    }
}

TEST_F(TextFileLines, FailsAsTheWholeReadFails)
{
    const std::string missing = (inst.root() / "none.txt").string();
    EXPECT_EQ(test::failureOf([&] { linesOf(missing, 100); }), errFileNotFound);
    const std::string path = put(std::string(101, 'x'));
    EXPECT_TRUE(test::failsWith([&] { linesOf(path, 100); }, errFileTooLarge, "(over 100 bytes)"));
    // What the caller throws ends the read.
    put("a\nb\nc\n");
    int seen = 0;
    EXPECT_EQ(test::failureOf([&] {
                  readTextFileLines(path, 100, [&](std::string_view) {
                      if (++seen == 2) throw Failure(errInvalidCall);
                  });
              }),
              errInvalidCall);
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace quv::platform
