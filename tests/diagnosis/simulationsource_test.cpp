// The simulation file as the polls look at it: an image kept per version of the file, every edit
// seen at the next look also once the file has aged (the tests' wall clock runs an hour ahead),
// and a file that cannot be read failing exactly as the text reader fails for it, which is what
// the poll's log line and liveness class are made of.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_edits.h"
#include "common/promptly.h"
#include "common/quvtest.h"
#include "diagnosis/simulationsource.h"
#include "diagnosis_fixture.h"
#include "platform/clock.h"
#include "platform/textfile.h"

namespace quv {
namespace {
namespace fs = std::filesystem;
using Values = std::vector<int32_t>;

class HourAhead : public platform::Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() const override
    {
        return std::chrono::system_clock::now() + std::chrono::hours(1);
    }
};

// Each test runs with the kernel's notices and without them (as where the kernel has none).
class SimulationSourceTest : public test::DiagnosisTest, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr const char* kSimFile = "C:\\DOV\\util\\data.dat";
    SimulationSourceTest() : source(GetParam()) { source.setClock(&clock); }
    HourAhead clock;
    SimulationSource source;
};
INSTANTIATE_TEST_SUITE_P(Notices, SimulationSourceTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "WithNotices" : "WithoutNotices"; });

TEST_P(SimulationSourceTest, EveryEditOfAnAgedFileIsSeenAtTheNextLook)
{
    for (const auto& edit : test::fileEdits()) {
        inst.writeFile(kSimFile, "t\nNodes=1\n0,1,2,3\n");
        const auto first = source.look(kSimFile);
        EXPECT_EQ(first->count, 1) << edit.name;
        EXPECT_EQ(first->raw, (Values{0, 1, 2, 3})) << edit.name;
        EXPECT_EQ(source.look(kSimFile), first) << edit.name << ": an unchanged file is not parsed again";

        // The same size in place: one digit for another.
        edit.apply(inst.native(kSimFile), edit.keepsSize ? "t\nNodes=2\n0,1,2,9\n" : "t\nNodes=2\n0,1,2,3,4\n");
        const auto now = source.look(kSimFile);
        EXPECT_EQ(now->count, 2) << edit.name;
        EXPECT_EQ(now->raw, edit.keepsSize ? (Values{0, 1, 2, 9}) : (Values{0, 1, 2, 3, 4})) << edit.name;
    }
}

// The Windows path is mapped once; when nothing is where it led (a folder respelled, the file
// moved), it is mapped anew, and the file is found where the path leads now.
TEST_P(SimulationSourceTest, APathThatLeadsToNothingAnyMoreIsMappedAnew)
{
    inst.writeFile(kSimFile, "t\nNodes=1\n1\n");
    ASSERT_EQ(source.look(kSimFile)->raw, Values{1});
    const fs::path util = inst.native(kSimFile).parent_path();
    fs::rename(util, util.parent_path() / "UTIL");
    EXPECT_EQ(source.look(kSimFile)->raw, Values{1});
    std::ofstream(util.parent_path() / "UTIL" / "data.dat", std::ios::binary) << "t\nNodes=1\n2\n";
    EXPECT_EQ(source.look(kSimFile)->raw, Values{2});
    fs::rename(util.parent_path() / "UTIL" / "data.dat", util.parent_path() / "UTIL" / "Data.DAT");
    EXPECT_EQ(source.look(kSimFile)->raw, Values{2});
    fs::remove(util.parent_path() / "UTIL" / "Data.DAT");
    EXPECT_EQ(test::failureOf([&] { (void)source.look(kSimFile); }), errFileNotFound);
}

TEST_P(SimulationSourceTest, TheImageKeepsWhyCountOrValuesCannotBeRead)
{
    struct Case {
        const char* what;
        const char* text;
        int32_t countFailure;  // 0: none
        int32_t valuesFailure;
        Values raw;
    };
    const Case cases[] = {
        {"count and values", "t\nNodes=2.5\n0.5, 1.5, \"3\"\n", 0, 0, {0, 2, 3}},
        {"title only", "t\n", errInputPastEnd, 0, {}},
        {"count beyond the Integer range", "t\nNodes=40000\n1\n", errOverflow, 0, {1}},
        {"a value above 255", "t\nNodes=1\n1,256\n", 0, errOverflow, {}},
        {"a value that is no number", "t\nNodes=1\n1,abc\n", 0, errTypeMismatch, {}},
    };
    for (const auto& c : cases) {
        inst.writeFile(kSimFile, c.text);
        const auto image = source.look(kSimFile);
        EXPECT_EQ(image->countFailure ? image->countFailure->number() : 0, c.countFailure) << c.what;
        EXPECT_EQ(image->rawFailure ? image->rawFailure->number() : 0, c.valuesFailure) << c.what;
        EXPECT_EQ(image->raw, c.raw) << c.what;
    }
}

TEST_P(SimulationSourceTest, AFileThatCannotBeReadFailsAsTheTextReaderFails)
{
    const fs::path file = inst.native(kSimFile);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove(file); }},
        {"its folder missing", [&] { fs::remove_all(file.parent_path()); }},
        {"a folder in its place", [&] { fs::remove(file), fs::create_directory(file); }},
        {"a FIFO in its place", [&] { fs::remove(file), ::mkfifo(file.c_str(), 0600); }},
        {"a device in its place", [&] { fs::remove(file), fs::create_symlink("/dev/zero", file); }},
        {"over 64 KiB", [&] { std::ofstream(file, std::ios::binary) << std::string((64 << 10) + 1, '0'); }},
    };
    for (const auto& c : cases) {
        inst.writeFile(kSimFile, "t\nNodes=0\n1\n");
        ASSERT_EQ(source.look(kSimFile)->raw, Values{1}) << c.what;
        c.make();
        std::string expected;
        int32_t number = 0;
        try {
            (void)platform::readTextFile(kSimFile, platform::limits::kSimulation);
        } catch (const Failure& f) {
            number = f.number();
            expected = f.description();
        }
        ASSERT_NE(number, 0) << c.what;
        ASSERT_TRUE(test::returnsPromptly(
            [&] { EXPECT_TRUE(test::failsWith([&] { (void)source.look(kSimFile); }, number, expected)) << c.what; }, file));
        fs::remove_all(file);
        inst.writeFile(kSimFile, "t\nNodes=0\n2\n");
        EXPECT_EQ(source.look(kSimFile)->raw, Values{2}) << c.what << ": the file back";
    }
}

}  // namespace
}  // namespace quv
