#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/quvtest.h"
#include "common/temp_installation.h"
#include "platform/platform.h"
#include "support/failure.h"

namespace quv::platform {
namespace {

using test::failureOf;
namespace fs = std::filesystem;

class PathMap : public ::testing::Test {
protected:
    PathMap()
    {
        fs::create_directories(inst.driveC() / "DOV/Roboter/Init");
        std::ofstream(inst.driveC() / "DOV/Roboter/Init/QUVDIAG.INI") << "[GLOBAL]\n";
        fs::create_directories(inst.driveC() / "DOV/data");
        fs::create_directories(inst.driveC() / "DOV/DATA");
    }
    fs::path map(std::string_view p) const { return current().mapPath(p); }
    test::TempInstallation inst;
};

TEST_F(PathMap, WindowsPathsLandBelowDriveC)
{
    struct Case { const char* windows; const char* below; };
    const Case cases[] = {
        {"C:\\DOV\\ROBOTER\\INIT\\quvdiag.ini", "DOV/Roboter/Init/QUVDIAG.INI"},
        {"c:/dov/roboter", "DOV/Roboter"},
        {"\\DOV\\Roboter\\Init", "DOV/Roboter/Init"},
        {"DOV\\roboter", "DOV/Roboter"},                              // relative: from the root
        {"C:\\DOV\\Roboter\\LOG\\QuvLog.TXT", "DOV/Roboter/LOG/QuvLog.TXT"},  // missing parts keep their spelling
        {"C:\\dov\\New\\Sub\\File.Txt", "DOV/New/Sub/File.Txt"},
        {"C:\\DOV\\.\\\\Roboter\\\\", "DOV/Roboter"},                  // "." and empty parts
        {"C:\\DOV\\Roboter\\..\\Roboter\\Init", "DOV/Roboter/Init"},
        {"C:\\DOV\\DATA", "DOV/DATA"},                                 // the exact spelling wins
        {"C:\\DOV\\data", "DOV/data"},
        {"C:\\DOV\\Data", "DOV/DATA"},                                 // else the first in name order
    };
    for (const auto& c : cases) EXPECT_EQ(map(c.windows), inst.driveC() / c.below) << c.windows;
}

TEST_F(PathMap, DotDotStopsAtTheDriveRoot)
{
    struct Case { const char* windows; const char* below; };
    const Case cases[] = {
        {"C:\\..\\etc\\passwd", "etc/passwd"},
        {"C:\\DOV\\..\\..\\..\\etc", "etc"},
        {"..\\..\\x", "x"},
        {"C:\\..", ""},
        {"C:", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map(c.windows), *c.below ? inst.driveC() / c.below : inst.driveC()) << c.windows;
}

// A path far deeper than the file system allows (an InstallationDir of 20,000 levels) maps
// component by component: the folders that exist are matched in their own spelling, the rest
// keep the caller's. (bench/inputs_bench.cpp shows the cost growing with the depth alone.)
TEST_F(PathMap, ADeepPathMatchesWhatExistsAndKeepsTheRest)
{
    fs::path existing = inst.driveC() / "DOV";
    for (int i = 0; i < 40; ++i) existing /= "Lv";
    fs::create_directories(existing);
    std::string windows = "C:\\dov";
    std::string expected = (inst.driveC() / "DOV").string();
    for (int i = 0; i < 20000; ++i) {
        windows += "\\lv";
        expected += i < 40 ? "/Lv" : "/lv";
    }
    EXPECT_EQ(map(windows).string(), expected);
}

TEST_F(PathMap, NativePathsPassUnchanged)
{
    for (const char* native : {"/var/tmp/QUVDIAG.INI", "relative/dov/file.ini", "file.ini", "/DOV/Roboter"})
        EXPECT_EQ(map(native), fs::path(native)) << native;
}

TEST_F(PathMap, OtherDrivesDoNotExist)
{
    for (const char* windows : {"D:\\DOV\\x.ini", "z:/x", "A:"}) {
        EXPECT_EQ(failureOf([&] { map(windows); }), errPathNotFound) << windows;
    }
}

// A located path is kept while something is there and located anew when not.
TEST_F(PathMap, LocateKeepsAFoundPathUntilItIsGone)
{
    const std::string_view ini = "C:\\dov\\roboter\\init\\quvdiag.ini";
    const fs::path first = inst.driveC() / "DOV/Roboter/Init/QUVDIAG.INI";
    EXPECT_EQ(current().locate(ini), first);
    EXPECT_EQ(current().locate(ini), first);

    // Renamed in another letter case: the kept path leads to nothing, so it is mapped again.
    const fs::path renamed = inst.driveC() / "DOV/Roboter/Init/QuvDiag.ini";
    fs::rename(first, renamed);
    EXPECT_EQ(current().locate(ini), renamed);
    // A folder on the way renamed.
    fs::rename(inst.driveC() / "DOV/Roboter", inst.driveC() / "DOV/ROBOTER");
    EXPECT_EQ(current().locate(ini), inst.driveC() / "DOV/ROBOTER/Init/QuvDiag.ini");

    // A path to nothing is mapped at every call: a file created later is found.
    const std::string_view later = "C:\\DOV\\util\\DATA.DAT";
    EXPECT_EQ(current().locate(later), map(later));
    fs::create_directories(inst.driveC() / "DOV/Util");
    std::ofstream(inst.driveC() / "DOV/Util/data.dat") << "x";
    EXPECT_EQ(current().locate(later), inst.driveC() / "DOV/Util/data.dat");

    // A file to come in a folder that exists: found once the folder holds it.
    const std::string_view toCome = "C:\\DOV\\util\\TOCOME.TXT";
    EXPECT_EQ(current().locate(toCome), inst.driveC() / "DOV/Util/TOCOME.TXT");
    std::ofstream(inst.driveC() / "DOV/Util/tocome.txt") << "x";
    EXPECT_EQ(current().locate(toCome), inst.driveC() / "DOV/Util/tocome.txt");

    EXPECT_EQ(current().locate("relative/native"), fs::path("relative/native"));
    EXPECT_EQ(failureOf([&] { current().locate("D:\\x"); }), errPathNotFound);
}

}  // namespace
}  // namespace quv::platform
