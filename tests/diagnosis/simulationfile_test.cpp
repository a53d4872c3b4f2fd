/*
 * Checks how the text of a simulation file is cut into fields, how a node count is read from the
 * second field, and how failures travel up to the caller. The table tests feed plain strings and
 * field lists straight to the splitting and counting functions. The fixture tests go through
 * GetSimNodeCount on files placed in the fixture's installation, so there opening, size limit,
 * splitting and counting work together. Expected failures are mostly given as error numbers, so a
 * changed number breaks a test even if the call still fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/promptly.h"
#include "common/quvtest.h"
#include "diagnosis/simulationfile.h"
#include "diagnosis_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

using test::failureOf;
using Fields = std::vector<std::string>;

TEST(SimulationFields, SeparatorsBlanksAndQuotes)
{
    struct Case {
        const char* what;
        std::string text;
        Fields fields;
    };
    const Case cases[] = {
        {"lines and commas", "Title\nNodes=1\n0,1,2", {"Title", "Nodes=1", "0", "1", "2"}},
        {"blanks around fields", "  a , b\t,\tc  \r\nd", {"a", "b", "c", "d"}},
        {"comma before a line end separates once", "a,\nb, \r\nc,\r\n", {"a", "b", "c"}},
        {"empty and blank lines give no field", "a\n\n\r\n   \nb", {"a", "b"}},
        {"two commas enclose an empty field", "a,,b", {"a", "", "b"}},
        {"a comma at the end of the file", "1,2,", {"1", "2"}},
        {"quoted field keeps commas and blanks", "\" x, y \",2", {" x, y ", "2"}},
        {"text after the closing quote is dropped", "\"x\" junk,2", {"x", "2"}},
        {"an open quote ends at the line end", "\"x, y\nNodes=1", {"x, y", "Nodes=1"}},
        {"quoted number", "t,n=1,\"12\"", {"t", "n=1", "12"}},
        {"CR alone ends a line", "a\rb", {"a", "b"}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitSimulationFields(c.text), c.fields) << c.what;
}

TEST(SimulationFields, StopAfterTheFieldsAskedFor)
{
    // The comma inside the quotes does not use up the limit of two, and the third line yields
    // nothing because splitting has stopped by then. Having fewer fields than the limit is no
    // failure, as the next check shows.
    EXPECT_EQ(splitSimulationFields("\"a, b\"\nNodes=2\n1,abc,,", 2), (Fields{"a, b", "Nodes=2"}));
    EXPECT_EQ(splitSimulationFields("a", 2), Fields{"a"});
}

TEST(SimulationNodeCount, NumberAfterTheFirstEqualsSignRoundedHalfToEven)
{
    struct Case {
        const char* field2;
        int16_t count;
    };
    // The count is the leading number of what follows the first equals sign: "n=7=9" leaves "7=9",
    // which reads as 7. Text without a leading number, or without an equals sign, counts as 0
    // rather than failing. Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
    const Case cases[] = {
        {"Nodes=1", 1},   {"Nodes= 2", 2},  {"Nodes=2.5", 2},  {"Nodes=3.5", 4}, {"n=7=9", 7},
        {"Nodes", 0},     {"Nodes=abc", 0}, {"Nodes=", 0},     {"=32", 32},      {"Nodes=-3", -3},
        {"Nodes=12abc", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(simulationNodeCount({"title", c.field2}), c.count) << c.field2;
}

TEST(SimulationNodeCount, FailuresReachTheCaller)
{
    struct Case {
        const char* what;
        Fields fields;
        int32_t number;
    };
    // The count sits in the second field, so a list of one field fails just as an empty one does.
    // 40000 is above 32767, the largest value of an int16_t, and must fail instead of wrapping
    // round.
    const Case cases[] = {
        {"no field", {}, errInputPastEnd},
        {"title only", {"title"}, errInputPastEnd},
        {"count beyond the Integer range", {"title", "Nodes=40000"}, errOverflow},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { (void)simulationNodeCount(c.fields); }), c.number) << c.what;
    }
}

class SimulationFile : public test::DiagnosisTest {};

TEST_F(SimulationFile, DefaultPathIsBelowTheInstallationDirectory)
{
    EXPECT_EQ(defaultSimulationFile(), "C:\\DOV\\util\\data.dat");
    inst.writeFile("C:\\DOV\\util\\data.dat", "Simulation\nNodes=3\n");
    EXPECT_EQ(GetSimNodeCount(), 3);

    // With no installation directory the folder part is simply empty, and the path begins with the
    // backslash.
    inst.setInstallDir(std::nullopt);
    EXPECT_EQ(defaultSimulationFile(), "\\util\\data.dat");
}

TEST_F(SimulationFile, MissingFileFailsWithFileNotFound)
{
    EXPECT_EQ(failureOf([&] { (void)GetSimNodeCount("C:\\DOV\\util\\data.dat"); }), errFileNotFound);
}

// Read at every poll: a FIFO or /dev/zero in its place fails at once with 75, a file over 64 KiB
// with 14, each naming the file, instead of hanging the poll or reading it whole.
TEST_F(SimulationFile, WhatIsNoSimulationFileIsRefusedAtOnce)
{
    const std::string file = "C:\\DOV\\util\\data.dat";
    inst.writeFile(file, "");
    namespace fs = std::filesystem;
    const fs::path native = inst.native(file);
    struct Case { const char* what; int32_t number; const char* says; };
    const Case cases[] = {
        {"fifo", errPathFileAccess, "Not a regular file: "},
        {"/dev/zero", errPathFileAccess, "Not a regular file: "},
        {"oversized", errFileTooLarge, "File too large: "},
    };
    // Each round removes what the round before left and puts another kind of entry at the same
    // path, so the path itself cannot explain a different result.
    for (const auto& c : cases) {
        fs::remove(native);
        if (c.what == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(native.c_str(), 0600), 0);
        } else if (c.what == std::string("/dev/zero")) {
            fs::create_symlink("/dev/zero", native);
        } else {
            std::ofstream(native) << "Title\nNodes=1\n";
            // The file starts with a valid title and count and is one byte over the limit, so its
            // size is the only ground for refusing it.
            fs::resize_file(native, (64 * 1024) + 1);
        }
        // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no
        // end, so the call runs under a guard that turns a hang into a test failure.
        ASSERT_TRUE(test::returnsPromptly(
            [&] {
                EXPECT_TRUE(test::failsWith([&] { (void)GetSimNodeCount(file); }, c.number, std::string(c.says) + native.string()))
                    << c.what;
            },
            c.what == std::string("fifo") ? native : fs::path()));
    }
}

TEST_F(SimulationFile, ClosedAfterEveryRead)
{
    const std::string file = "C:\\DOV\\util\\data.dat";
    // A lone title makes the count fail after the file has been opened, which tests closing on the
    // failure path; the second half repeats the check for a read that succeeds.
    inst.writeFile(file, "only a title");
    {
        std::ifstream held(inst.native(file));  // the probe sees an open file
        ASSERT_EQ(test::openDescriptorsOn(inst.native(file)), 1);
    }
    EXPECT_THROW((void)GetSimNodeCount(file), Failure);
    EXPECT_EQ(test::openDescriptorsOn(inst.native(file)), 0);

    inst.writeFile(file, "title\nNodes=1\n");
    EXPECT_EQ(GetSimNodeCount(file), 1);
    EXPECT_EQ(test::openDescriptorsOn(inst.native(file)), 0);
}

}  // namespace
}  // namespace quv
