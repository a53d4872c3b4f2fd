// Every file the platform reads, replaced by a FIFO, by /dev/zero and by a file one byte over
// its reader's limit: each is refused at once, never waited on and never read whole, with a
// description that names the file (and the limit). Readers that throw pass the refusal on as a
// Failure; readers whose callers take an unreadable file as a missing one (registry, INI values)
// note it once for the operator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "platform/catalogue.h"
#include "platform/driver.h"
#include "platform/inifile.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "support/failure.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

enum class Kind { Fifo, DevZero, Oversized };

const char* nameOf(Kind k)
{
    switch (k) {
    case Kind::Fifo: return "a FIFO";
    case Kind::DevZero: return "/dev/zero";
    case Kind::Oversized: return "a file over the limit";
    }
    return "";
}

void place(Kind kind, const fs::path& file, std::size_t limit)
{
    fs::create_directories(file.parent_path());
    fs::remove(file);
    switch (kind) {
    case Kind::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file; break;
    case Kind::DevZero: fs::create_symlink("/dev/zero", file); break;
    case Kind::Oversized:
        // Sparse: a byte over the limit costs no disk.
        { std::ofstream(file.string()).put('x'); }
        fs::resize_file(file, limit + 1);
        break;
    }
}

// What a reader did: the failure it threw, or nothing when it returned.
struct Outcome {
    std::optional<int32_t> number;
    std::string description;
};

Outcome outcomeOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Failure& f) {
        return {f.number(), f.description()};
    }
    return {};
}

class Inputs : public ::testing::Test {
protected:
    Inputs()
    {
        setRefusalHandler([this](const std::string& d) { notes.push_back(d); });
    }
    ~Inputs() override { setRefusalHandler(nullptr); }

    test::TempInstallation inst;
    std::vector<std::string> notes;
};

TEST_F(Inputs, EveryReaderRefusesWhatIsNoFileOfItsKindAtOnce)
{
    struct Input {
        const char* name;
        fs::path file;
        std::size_t limit;  // 0: any size (the loader reads what it needs)
        std::function<void()> read;
        int32_t refusedNumber;  // what a thrown refusal of a FIFO or device carries; 0: noted
    };
    const fs::path catalogues = inst.root() / "lang";
    const fs::path ini = inst.driveC() / "DOV/Roboter/Init/QUVDIAG.INI";
    const Input inputs[] = {
        {"platform settings", inst.root() / "other.conf", limits::kSettings,
         [&] { loadPlatformSettings(inst.root() / "other.conf"); }, errPathFileAccess},
        {"registry", current().settings().registry, limits::kRegistry,
         [&] { EXPECT_EQ(GetInstallDir(), ""); }, 0},
        {"INI file", ini, limits::kIni,
         [&] {
             std::string v;
             EXPECT_FALSE(ReadIniString("C:\\DOV\\Roboter\\Init\\QUVDIAG.INI", "GLOBAL", "ErrColor", v));
             EXPECT_EQ(v, std::string(kMissingValue));
         },
         0},
        {"language catalogue", catalogues / "xx.po", limits::kCatalogue, [&] { PoCatalogue(catalogues, "xx"); },
         errPathFileAccess},
        {"simulation file", inst.driveC() / "DOV/util/data.dat", limits::kSimulation,
         [&] { readTextFile("C:\\DOV\\util\\data.dat", limits::kSimulation); }, errPathFileAccess},
        {"scenario, read line by line", inst.root() / "scenario.scn", limits::kScenario,
         [&] { readTextFileLines((inst.root() / "scenario.scn").string(), limits::kScenario, [](std::string_view) {}); },
         errPathFileAccess},
        {"driver library", inst.root() / "libquvfunc.so", 0, [&] {
             int32_t status = 0x260;
             openDriverLibrary(inst.root() / "libquvfunc.so")->QuvInit(status);
         },
         errDllLoad},
    };
    for (const Input& input : inputs) {
        for (const Kind kind : {Kind::Fifo, Kind::DevZero, Kind::Oversized}) {
            if (kind == Kind::Oversized && input.limit == 0) continue;
            SCOPED_TRACE(std::string(input.name) + " as " + nameOf(kind));
            place(kind, input.file, input.limit);
            notes.clear();
            setRefusalHandler([this](const std::string& d) { notes.push_back(d); });  // forgets earlier notes
            Outcome outcome;
            ASSERT_TRUE(test::returnsPromptly([&] { outcome = outcomeOf(input.read); }, kind == Kind::Fifo ? input.file : fs::path()));

            std::string told;
            if (input.refusedNumber != 0) {
                ASSERT_TRUE(outcome.number.has_value()) << "returned normally";
                EXPECT_EQ(*outcome.number, kind == Kind::Oversized ? int32_t{errFileTooLarge} : input.refusedNumber);
                told = outcome.description;
            } else {
                EXPECT_FALSE(outcome.number.has_value()) << outcome.description;
                ASSERT_EQ(notes.size(), 1u);
                told = notes.front();
            }
            EXPECT_THAT(told, HasSubstr(input.file.string()));
            EXPECT_THAT(told, ::testing::ContainsRegex(kind == Kind::Oversized ? "[Tt]oo large" : "[Nn]ot a regular file"));
            if (kind == Kind::Oversized) {
                EXPECT_THAT(told, HasSubstr("over " + limitText(input.limit)));
            }
            fs::remove(input.file);
        }
    }
}

// A file at its limit is read; one byte more is refused.
TEST_F(Inputs, TheLimitIsTheLargestFileRead)
{
    const fs::path file = inst.root() / "edge.txt";
    place(Kind::Oversized, file, 99);  // 100 bytes
    EXPECT_EQ(readFileBytes(file, 100).size(), 100u);
    EXPECT_TRUE(test::failsWith([&] { readFileBytes(file, 99); }, errFileTooLarge, "(over 99 bytes)"));
    EXPECT_TRUE(test::failsWith([&] { readFileBytes(inst.root() / "none.txt", 100); }, errFileNotFound,
                                (inst.root() / "none.txt").string()));
}

// A reader called at every poll notes a refused file once, not at every call.
TEST_F(Inputs, ARefusalIsNotedOncePerFileAndReason)
{
    place(Kind::Fifo, inst.driveC() / "DOV/Roboter/Init/QUVDIAG.INI", 0);
    std::string v;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ReadIniString("C:\\DOV\\Roboter\\Init\\QUVDIAG.INI", "GLOBAL", "X", v));
    EXPECT_EQ(notes.size(), 1u);
}

TEST(LimitText, NamesTheLimitInItsLargestWholeUnit)
{
    EXPECT_EQ(limitText(64 * 1024), "64 KiB");
    EXPECT_EQ(limitText(std::size_t{4} << 20), "4 MiB");
    EXPECT_EQ(limitText(1536), "1536 bytes");
    EXPECT_EQ(limitText(1000), "1000 bytes");
}

}  // namespace
}  // namespace quv::platform
