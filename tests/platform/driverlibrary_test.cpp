// The driver library loader, exercised against the emulator library and a library that lacks
// entry points. The emulator's scenario lives in a temporary folder named by
// QUVFUNC_EMU_SCENARIO.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "platform/driver.h"
#include "support/failure.h"
#include "common/recording_log.h"

namespace {

namespace fs = std::filesystem;
using quv::Failure;
using quv::platform::Driver;
using quv::platform::kDriverImageSize;
using ::testing::HasSubstr;

// Pads the given start with zeros to the full image size, so that a comparison covers the whole
// buffer: values({9}) is 9 followed by zeros up to kDriverImageSize. The start must not be longer
// than an image, since resize would cut it.
std::vector<int32_t> values(std::initializer_list<int32_t> head)
{
    std::vector<int32_t> v(head);
    v.resize(kDriverImageSize, 0);
    return v;
}

// Each test gets a folder, a scenario variable and a Driver of its own, but not a library of its
// own: the library stays loaded in the process, so whether it is started can carry over from an
// earlier test. Tests that need a certain state bring it about with init() or QuvDeInit().
class EmulatorTest : public ::testing::Test {
protected:
    EmulatorTest()
    {
        // Only the path is set here. The file comes into being with the first scenario() call, so
        // a test that makes none runs without a scenario file.
        scenarioEnv_.emplace("QUVFUNC_EMU_SCENARIO", (dir_ / "scenario.ini").string());
    }
    ~EmulatorTest() override
    {
        // The Driver goes first, while the variable and the folder it works with still exist;
        // folder_ is destroyed last, being the first member declared.
        driver_.reset();
        scenarioEnv_.reset();
    }

    // May be called again while the driver is running. The emulator takes up the new text at its
    // next call, without a new start.
    void scenario(const std::string& body) { folder_.write("scenario.ini", "[Scenario]\n" + body); }
    void image(const std::string& text) { folder_.write("image.dat", text); }

    Driver& driver()
    {
        // Opened at first use and then kept, so that all calls of a test go through one Driver.
        // After driver_.reset() the next call opens another.
        if (!driver_) driver_ = quv::platform::openDriverLibrary(QUVFUNC_EMU_PATH);
        return *driver_;
    }

    // QuvInit has one argument for both directions: the base address goes in, the status comes
    // back in its place. At 0x260 the driver is handed 608 and typically leaves 1 or 0.
    int32_t init(int32_t address)
    {
        int32_t status = address;
        driver().QuvInit(status);
        return status;
    }
    int32_t nodes()
    {
        // Starts at a count no test expects, so a call that leaves it untouched cannot pass for a
        // reported 0.
        int32_t count = -7;
        driver().QuvGetNodes(count);
        return count;
    }
    std::vector<int32_t> read(int32_t count = 3)
    {
        // The filler differs from the zeros that values() expects, so a matching image shows that
        // the driver wrote the whole buffer, its empty tail included.
        std::vector<int32_t> buffer(kDriverImageSize, 0x5A5A);
        driver().QuvRead(buffer.data(), count);
        return buffer;
    }

    quv::test::TempFolder folder_{"quvemu"};
    // Refers into folder_, which must therefore stay declared before it.
    const fs::path& dir_ = folder_.path();
    std::optional<quv::test::ScopedEnv> scenarioEnv_;
    std::unique_ptr<Driver> driver_;
};

TEST_F(EmulatorTest, InitAnswersAtConfiguredBaseAddresses)
{
    struct Case {
        const char* scenario;
        int32_t address;
        int32_t status;
    };
    // Addresses may be decimal, 0x or &H: 608 is 0x260 and 640 is 0x280. A key that lists no
    // address answers nowhere, unlike a missing key. InitStatus replaces the 1 only at an address
    // that answers, so with -3 configured for 0x280 the start at 0x260 still gives 0.
    const Case cases[] = {
        {"BaseAddresses=0x280\n", 0x260, 0},
        {"BaseAddresses=0x280\n", 0x280, 1},
        {"BaseAddresses = 608, &H280\n", 0x260, 1},
        {"BaseAddresses=608,640\n", 0x280, 1},
        {"", 0x260, 1},  // no key: the first address the display tries answers
        {"", 0x280, 0},
        {"BaseAddresses=none\n", 0x260, 0},
        {"BaseAddresses=\n", 0x260, 0},
        {"BaseAddresses=0x280\nInitStatus=7\n", 0x280, 7},
        {"BaseAddresses=0x280\nInitStatus=-3\n", 0x280, -3},
        {"BaseAddresses=0x280\nInitStatus=-3\n", 0x260, 0},
    };
    for (const auto& c : cases) {
        // The same Driver serves all cases, so each rewritten scenario must be read afresh by the
        // QuvInit that follows.
        scenario(c.scenario);
        EXPECT_EQ(init(c.address), c.status) << c.scenario << " at " << c.address;
    }
}

TEST_F(EmulatorTest, NodeCountsFollowTheSequenceAndRestartWithEachStart)
{
    // Each QuvGetNodes takes the next entry and the last one repeats: 40, 40, 5, then 5 for as
    // long as the driver runs.
    scenario("BaseAddresses=0x260\nNodeCounts=40, 40, 5\n");
    ASSERT_EQ(init(0x260), 1);
    EXPECT_EQ(nodes(), 40);
    EXPECT_EQ(nodes(), 40);
    EXPECT_EQ(nodes(), 5);
    EXPECT_EQ(nodes(), 5);
    EXPECT_EQ(nodes(), 5);

    // A failed start leaves the driver stopped; the next start begins the sequence again.
    driver().QuvDeInit();
    ASSERT_EQ(init(0x280), 0);
    // A stopped driver reports 0 and not the 5 at which the sequence stood.
    EXPECT_EQ(nodes(), 0);
    ASSERT_EQ(init(0x260), 1);
    EXPECT_EQ(nodes(), 40);
}

TEST_F(EmulatorTest, FaultCountsAreReportedAsWritten)
{
    // Without BaseAddresses the start at 0x260 succeeds. The counts are passed on unchecked, so
    // judging 255 or -1 is left to the caller.
    scenario("NodeCounts=0,255,-1\n");
    ASSERT_EQ(init(0x260), 1);
    EXPECT_EQ(nodes(), 0);
    EXPECT_EQ(nodes(), 255);
    EXPECT_EQ(nodes(), -1);
}

TEST_F(EmulatorTest, WithoutNodeCountsTheImageGivesTheCount)
{
    scenario("Image=image.dat\n");
    image("Circuit\nNodes=2\n0,0,0,0\n");
    ASSERT_EQ(init(0x260), 1);
    EXPECT_EQ(nodes(), 2);
    // The image is replaced with no new QuvInit in between, so the 3 shows that the count is taken
    // from the file at each call.
    image("Circuit\nNodes=3\n0,0,0,0\n");
    EXPECT_EQ(nodes(), 3);
}

TEST_F(EmulatorTest, ImageIsReadAgainAtEveryRead)
{
    scenario("NodeCounts=1\nImage=image.dat\n");
    image("Demo circuit\nNodes=1\n0,0,0,0\n0,255,1,255,255,15\n0,0,0,0,0,0\n");
    ASSERT_EQ(init(0x260), 1);
    // Title and node count do not reach the buffer. The four header values fill 0 to 3, the node's
    // six values 4 to 9, and the closing six zeros 10 to 15.
    EXPECT_EQ(read(1), values({0, 0, 0, 0, 0, 255, 1, 255, 255, 15, 0, 0, 0, 0, 0, 0}));

    // Values are handed on as written, also those no byte can hold.
    image("Demo circuit\nNodes=1\n0,0,0,0\n0,253,1,300,-1,15\n7,0,0,0,0,0\n");
    EXPECT_EQ(read(1), values({0, 0, 0, 0, 0, 253, 1, 300, -1, 15, 7, 0, 0, 0, 0, 0}));
}

TEST_F(EmulatorTest, ImageFieldsFollowTheSimulationFileLayout)
{
    struct Case {
        const char* file;
        int32_t count;
        std::vector<int32_t> image;
    };
    // The first two fields are title and count, even when the second holds no count. Commas and
    // line breaks both separate, but a comma before a line break adds no field, while 1,,3 has a 0
    // in the middle. Quotes keep a comma inside the title. Halves go to the even neighbour: 1.5
    // and 2.5 give 2, 3.5 gives 4. Text gives 0 and 12x its leading 12.
    const Case cases[] = {
        {"Title\nNodes=2\n1,2,3\n", 2, values({1, 2, 3})},
        {"Title,Nodes=2,1,2,3", 2, values({1, 2, 3})},
        {"\"Title, with comma\",\"Nodes=1\"\r\n 4 , 5 ,\r\n\r\n6,\n", 1, values({4, 5, 6})},
        {"Title\nNodes=1\n1,,3\n", 1, values({1, 0, 3})},
        {"Title\nNodes=1.5\n2.5,3.5,abc,12x\n", 2, values({2, 4, 0, 12})},
        {"Title\nno count here\n9\n", 0, values({9})},
        {"Title only\n", 0, values({})},
        {"", 0, values({})},
    };
    scenario("Image=image.dat\n");
    ASSERT_EQ(init(0x260), 1);
    for (const auto& c : cases) {
        image(c.file);
        EXPECT_EQ(nodes(), c.count) << c.file;
        // read() asks for three nodes whatever the file's count says; the values arrive all the
        // same, with zeros behind them.
        EXPECT_EQ(read(), c.image) << c.file;
    }
}

TEST_F(EmulatorTest, ImageBeyond256ValuesIsCut)
{
    std::string text = "Big\nNodes=32\n";
    // The values count up from 1, so index i holds i + 1 and the last slot, 255, must hold 256.
    // The other 44 of the 300 have to be dropped.
    for (int i = 1; i <= 300; ++i) text += std::to_string(i) + ",";
    scenario("Image=image.dat\n");
    image(text);
    ASSERT_EQ(init(0x260), 1);
    // Guard values behind the caller's 256 show that the library writes no further.
    std::array<int32_t, kDriverImageSize + 4> buffer{};
    buffer.fill(-9);
    int32_t count = 32;
    driver().QuvRead(buffer.data(), count);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[kDriverImageSize - 1], kDriverImageSize);
    EXPECT_THAT(std::vector<int32_t>(buffer.begin() + kDriverImageSize, buffer.end()), ::testing::Each(-9));
}

TEST_F(EmulatorTest, StoppedDriverReportsFailureUnlessTheScenarioSaysOtherwise)
{
    image("T\nNodes=1\n1,2,3\n");
    scenario("NodeCounts=4\nImage=image.dat\n");
    // The library may still be started from an earlier test, so it is stopped explicitly before
    // the stopped state is checked.
    driver().QuvDeInit();
    EXPECT_EQ(nodes(), 0);
    EXPECT_EQ(read(), values({}));

    ASSERT_EQ(init(0x260), 1);
    EXPECT_EQ(nodes(), 4);
    EXPECT_EQ(read(), values({1, 2, 3}));

    driver().QuvDeInit();
    EXPECT_EQ(nodes(), 0);
    EXPECT_EQ(read(), values({}));

    // No QuvInit follows: the driver is still stopped, and WhenStopped alone makes it answer from
    // the sequence and the image.
    scenario("NodeCounts=4\nImage=image.dat\nWhenStopped=answer\n");
    EXPECT_EQ(nodes(), 4);
    EXPECT_EQ(read(), values({1, 2, 3}));
}

// A missing scenario file is not the same as a scenario without keys: the latter starts at 0x260,
// the former starts nowhere.
TEST_F(EmulatorTest, MissingFilesReportFailureWithoutHarm)
{
    // No scenario file.
    EXPECT_EQ(init(0x260), 0);
    EXPECT_EQ(nodes(), 0);
    EXPECT_EQ(read(), values({}));

    // A scenario whose image is missing: started, but nothing to report.
    scenario("Image=absent.dat\n");
    ASSERT_EQ(init(0x260), 1);
    EXPECT_EQ(nodes(), 0);
    EXPECT_EQ(read(), values({}));

    // The scenario disappears while running.
    fs::remove(dir_ / "scenario.ini");
    EXPECT_EQ(nodes(), 0);
    EXPECT_EQ(read(), values({}));
}

TEST_F(EmulatorTest, ScenarioFoundThroughThePlatformSettings)
{
    // Section and key are in lower case and the value is quoted, and it must be found all the
    // same. The scenario path is relative to the settings file's folder, the image path to the
    // scenario's folder, which leads to site/scen/data/image.dat.
    folder_.write("site/quvdiag.conf",
                  "[Platform]\nDriver=whatever.so\n\n[emulator]\nscenario = \"scen/demo.ini\"\n");
    folder_.write("site/scen/demo.ini", "[Scenario]\nBaseAddresses=0x280\nImage=data/image.dat\n");
    folder_.write("site/scen/data/image.dat", "T\nNodes=1\n11,12\n");

    // Takes the fixture's variable out of the way for this test, so that the settings file is what
    // leads to the scenario.
    const quv::test::ScopedEnv noScenario("QUVFUNC_EMU_SCENARIO", std::nullopt);
    const quv::test::ScopedEnv config("QUVDIAG_CONFIG", (dir_ / "site" / "quvdiag.conf").string());
    // Only demo.ini moves the answering address to 0x280, so this 0 together with the 1 below
    // shows that it was the scenario in use.
    EXPECT_EQ(init(0x260), 0);
    ASSERT_EQ(init(0x280), 1);
    EXPECT_EQ(nodes(), 1);
    EXPECT_EQ(read(), values({11, 12}));

    // A settings file without an [Emulator] section names no scenario.
    folder_.write("site/quvdiag.conf", "[Platform]\nScenario=scen/demo.ini\n");
    EXPECT_EQ(init(0x280), 0);
}

TEST_F(EmulatorTest, ClosingTheDriverKeepsTheLibraryLoaded)
{
    scenario("");
    ASSERT_EQ(init(0x260), 1);
    ASSERT_TRUE(quv::test::RecordingLog::isLoaded(QUVFUNC_EMU_PATH));
    driver_.reset();
    EXPECT_TRUE(quv::test::RecordingLog::isLoaded(QUVFUNC_EMU_PATH));
    // The next Driver finds the driver as the last one left it: started, no new QuvInit.
    EXPECT_EQ(nodes(), 0) << "no NodeCounts and no image: a started driver without a circuit";
    scenario("NodeCounts=3\n");
    EXPECT_EQ(nodes(), 3);
}

// The recording library shows what the loader does to a library over its life.
class RecordingLibraryTest : public ::testing::Test {
protected:
    static std::unique_ptr<Driver> open(const fs::path& path = QUVFUNC_RECORDING_PATH)
    {
        return quv::platform::openDriverLibrary(path);
    }
    static std::vector<std::string> linesOf(std::initializer_list<const char*> lines)
    {
        return std::vector<std::string>(lines.begin(), lines.end());
    }
    quv::test::RecordingLog log;
};

TEST_F(RecordingLibraryTest, ClosedDirectlyTheLibraryIsUnloaded)
{
    // A copy is a file of its own, loaded apart from the library the loader may hold already.
    const fs::path copy = log.dir() / "libquvfunc-copy.so";
    fs::copy_file(QUVFUNC_RECORDING_PATH, copy);
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    dlclose(handle);
    // So when the loader's drivers leave no "unload", it is the loader that kept the library.
    EXPECT_EQ(log.lines(), linesOf({"load", "unload"}));
    EXPECT_FALSE(quv::test::RecordingLog::isLoaded(copy.string()));
}

TEST_F(RecordingLibraryTest, DriversOverOnePathShareOneLoadThatOutlivesThem)
{
    // The library may already be loaded from an earlier test, as the loader keeps it. Then no new
    // "load" line can appear, and the expected log below leaves it out.
    const bool loadedBefore = quv::test::RecordingLog::isLoaded(QUVFUNC_RECORDING_PATH);
    auto first = open();
    int32_t status = 0x260;
    first->QuvInit(status);
    ASSERT_EQ(status, 1);
    // Dropped without QuvDeInit, which leaves the library started for the second Driver.
    first.reset();

    // A second Driver, as the next circuit model makes it: the driver is still started.
    auto second = open();
    int32_t nodes = 0;
    second->QuvGetNodes(nodes);
    EXPECT_EQ(nodes, 2);
    second->QuvDeInit();
    second->QuvGetNodes(nodes);
    EXPECT_EQ(nodes, 0);
    second.reset();

    // The log writes the address in decimal, 0x260 as 608. There is no second QuvInit and no
    // "unload" between the two Drivers.
    std::vector<std::string> expected = {"QuvInit 608", "QuvGetNodes", "QuvDeInit", "QuvGetNodes"};
    if (!loadedBefore) expected.insert(expected.begin(), "load");
    EXPECT_EQ(log.lines(), expected);
    EXPECT_TRUE(quv::test::RecordingLog::isLoaded(QUVFUNC_RECORDING_PATH));
}

TEST_F(RecordingLibraryTest, ALibraryThatFailedToLoadIsTriedAgainByTheNextDriver)
{
    const fs::path path = log.dir() / "later" / "libquvfunc-late.so";
    // Opening a missing path does not throw; the failure comes with the first call.
    auto early = open(path);
    int32_t status = 0x260;
    try {
        early->QuvInit(status);
        ADD_FAILURE() << "a missing library started";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), quv::errDllLoad);
    }

    fs::create_directories(path.parent_path());
    fs::copy_file(QUVFUNC_RECORDING_PATH, path);
    // The Driver that failed keeps its failure; a new one loads the library now installed.
    EXPECT_THROW(early->QuvInit(status), Failure);
    auto late = open(path);
    // Set again because QuvInit uses the variable for address and status alike.
    status = 0x260;
    late->QuvInit(status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(log.lines(), linesOf({"load", "QuvInit 608"}));
}

// Every call of a driver that cannot be used fails the same way, again and again.
void expectEveryCallFails(Driver& driver, int32_t number, const std::vector<std::string>& named)
{
    // Goes through all four entry points and then QuvInit once more, to show that the failure
    // lasts. Each message must contain every string in named; with an empty list any message
    // passes and only the number counts.
    std::array<int32_t, kDriverImageSize> buffer{};
    int32_t value = 0x260;
    const std::function<void()> calls[] = {
        [&] { driver.QuvInit(value); },
        [&] { driver.QuvDeInit(); },
        [&] { driver.QuvGetNodes(value); },
        [&] { driver.QuvRead(buffer.data(), value); },
        [&] { driver.QuvInit(value); },
    };
    std::vector<::testing::Matcher<const std::string&>> parts;
    for (const auto& name : named) parts.push_back(HasSubstr(name));
    for (const auto& call : calls) EXPECT_TRUE(quv::test::failsWith(call, number, ::testing::AllOfArray(parts)));
}

TEST(DriverLibraryTest, MissingLibraryFailsEveryCallWith48)
{
    const std::string path = "/nonexistent/quvdiag/libquvfunc.so";
    const auto driver = quv::platform::openDriverLibrary(path);
    expectEveryCallFails(*driver, quv::errDllLoad, {path});

    // No name is asked of the message here, only the same error number.
    const auto unnamed = quv::platform::openDriverLibrary("");
    expectEveryCallFails(*unnamed, quv::errDllLoad, {});
}

// The file exists but the dynamic loader cannot load it, which counts as a load failure just like
// a missing file.
TEST(DriverLibraryTest, FileThatIsNoLibraryFailsWith48)
{
    const auto driver = quv::platform::openDriverLibrary(QUVDIAG_SOURCE_DIR "/include/quvfunc.h");
    expectEveryCallFails(*driver, quv::errDllLoad, {"quvfunc.h"});
}

// This library does load, hence the other number. One message names the absent entry points
// together, and QuvInit fails like the rest: a library is used whole or not at all.
TEST(DriverLibraryTest, MissingEntryPointsFailEveryCallWith453)
{
    const auto driver = quv::platform::openDriverLibrary(QUVFUNC_PARTIAL_PATH);
    expectEveryCallFails(*driver, quv::errEntryPointMissing, {"QuvDeInit", "QuvGetNodes", QUVFUNC_PARTIAL_PATH});
}

}  // namespace
