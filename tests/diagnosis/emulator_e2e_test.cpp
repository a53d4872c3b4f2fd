// The circuit model driven through the real library loader by the driver emulator. The scenario
// and the image live in the temporary installation's folder, named by QUVFUNC_EMU_SCENARIO; the
// emulator reads both again at every call, so rewriting them between polls is how these tests
// change the circuit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "diagnosis_fixture.h"
#include "fake_driver.h"
#include "platform/driver.h"
#include "common/file_edits.h"
#include "common/promptly.h"
#include "common/scoped_env.h"

namespace quv {
namespace {
namespace fs = std::filesystem;
using test::Event;
using test::NodeImage;
using Values = std::vector<int32_t>;

std::vector<int> bytesOf(const DiagData& d) { return {d.NodeNo, d.InDataA1, d.InDataA2, d.InDataB1, d.InDataB2, d.ModType}; }

std::vector<std::vector<int>> recordsOf(const Collection<QuvNode>& nodes)
{
    std::vector<std::vector<int>> records;
    for (const auto& e : nodes) records.push_back(bytesOf(e.value.lDiagData));
    return records;
}

// Three nodes with distinct bytes; bit 3 of A1 is set in node 2 only (hardware type 1).
const std::vector<NodeImage> kThreeNodes = {
    {0, 0xF1, 0x12, 0xF3, 0x14, 15},
    {1, 0xF9, 0x22, 0xF3, 0x24, 10},
    {2, 0xF1, 0x32, 0xF3, 0x34, 6},
};

class EmulatorCircuitTest : public test::DiagnosisTest {
protected:
    EmulatorCircuitTest() : dir_(inst.root() / "emu"), scenarioEnv_("QUVFUNC_EMU_SCENARIO", (dir_ / "scenario.ini").string())
    {
        fs::create_directories(dir_);
    }
    ~EmulatorCircuitTest() override { circuit.reset(); }  // while the scenario is still named

    // A scenario whose image is image.dat; without NodeCounts the count is the image's.
    void scenario(const std::string& keys) const { write("scenario.ini", "[Scenario]\n" + keys + "Image=image.dat\n"); }

    void image(const std::vector<NodeImage>& nodes, Values trailer = {0, 0, 0, 0, 0, 0}, Values header = {0, 0, 0, 0}) const
    {
        imageValues(test::driverImage(nodes, std::move(trailer), std::move(header)), nodes.size());
    }
    // The values as written, four header values on the first line and six a line after.
    void imageValues(const Values& values, std::size_t count) const
    {
        std::string text = "Emulated circuit\nNodes=" + std::to_string(count) + "\n";
        for (std::size_t i = 0; i < values.size(); ++i) text += std::to_string(values[i]) + (i % 6 == 3 ? "\n" : ",");
        write("image.dat", text + "\n");
    }

    // A model over the library at path, as production opens it; construction reports go to
    // constructionHeard, later ones to heard.
    void build(const fs::path& library = QUVFUNC_EMU_PATH)
    {
        circuit.reset();  // the emulator stays loaded with its state; the new start's QuvInit begins anew
        CircuitServices s;
        s.makeDriver = [library] { return platform::openDriverLibrary(library); };
        s.sleeper = &sleeper;
        circuit = std::make_unique<QuvCircuit>(s, &constructionHeard);
        circuit->setListener(&heard);
    }

    // A model started on kThreeNodes (or nodes) whose first poll already went by.
    void startAndPoll(const std::vector<NodeImage>& nodes = kThreeNodes, Values trailer = {0, 0, 0, 0, 0, 0})
    {
        scenario("");
        image(nodes, std::move(trailer));
        build();
        ASSERT_EQ(circuit->iInitOk, 0);
        Collection<QuvNode> data;
        ASSERT_EQ(circuit->DiagRead(data), 6);
        circuit->cNodes = data;
        heard.events.clear();
    }

    // The image file as text, exactly.
    void imageText(const std::string& text) const { write("image.dat", text); }
    fs::path imagePath() const { return dir_ / "image.dat"; }
    fs::path scenarioPath() const { return dir_ / "scenario.ini"; }

    test::CountingSleeper sleeper;
    test::RecordingListener constructionHeard;
    test::RecordingListener heard;
    std::unique_ptr<QuvCircuit> circuit;

private:
    void write(const char* name, const std::string& text) const
    {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        ASSERT_TRUE(out) << "cannot write " << (dir_ / name);
    }

    fs::path dir_;
    test::ScopedEnv scenarioEnv_;
};

TEST_F(EmulatorCircuitTest, StartsAtTheFirstAddressThatAnswers)
{
    struct Case {
        const char* what;
        const char* keys;
        std::vector<NodeImage> nodes;
        int16_t opModeHDW;
        std::vector<Event> construction;
    };
    std::vector<NodeImage> bothChannels = kThreeNodes;
    bothChannels[0].B1 = 0xF9;
    const Case cases[] = {
        {"first address, bit 3 of A1 only", "BaseAddresses=0x260,0x280\n", kThreeNodes, 15, {}},
        {"first address, bit 3 in both channels", "", bothChannels, 10, {}},
        // The failed start's detection read sees the stopped driver: count 255 and an empty
        // image, whose record loop fails. Only the construction listener hears that, and the
        // second start's detection replaces the hardware type it left (10).
        {"second address only", "BaseAddresses=0x280\n", kThreeNodes, 15, {{101, -1}}},
        {"second address with an odd status", "BaseAddresses=640\nInitStatus=7\n", kThreeNodes, 15, {{101, -1}}},
    };
    for (const auto& c : cases) {
        scenario(c.keys);
        image(c.nodes);
        constructionHeard.events.clear();
        build();
        EXPECT_EQ(circuit->iInitOk, 0) << c.what;
        EXPECT_EQ(circuit->iExistNode, 3) << c.what;
        EXPECT_EQ(circuit->iOpModeHDW, c.opModeHDW) << c.what;
        EXPECT_EQ(circuit->cNodes.Count(), 3) << c.what;  // the detection read
        EXPECT_EQ(constructionHeard.events, c.construction) << c.what;
    }
}

TEST_F(EmulatorCircuitTest, NoAnsweringAddressGives102)
{
    struct Case {
        const char* what;
        std::optional<std::string> keys;  // nullopt: no scenario file
    };
    const Case cases[] = {
        {"no address answers", "BaseAddresses=none\n"},
        {"the driver reports failure", "InitStatus=-1\n"},
        {"no scenario", std::nullopt},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        fs::remove(inst.root() / "emu" / "scenario.ini", ignored);
        if (c.keys) scenario(*c.keys);
        image(kThreeNodes);
        build();
        EXPECT_EQ(circuit->iInitOk, QuvCircuit::kInitNoDriver) << c.what;
        EXPECT_EQ(circuit->iExistNode, 255) << c.what;  // a stopped driver reports no nodes

        // The host's polls: the first, counted as changed, fails in the record loop (count 255,
        // no groups); it still stored the image, so the next one is merely unchanged.
        Collection<QuvNode> data;
        EXPECT_EQ(circuit->DiagRead(data), 0) << c.what;
        EXPECT_EQ(heard.events, (std::vector<Event>{{101, -1}})) << c.what;
        EXPECT_EQ(circuit->DiagRead(data), 5) << c.what;
        EXPECT_EQ(data.Count(), 0) << c.what;
        heard.events.clear();
    }
}

// A FIFO, /dev/zero or a file over its limit in place of the scenario or the image is refused
// whole and at once: the driver answers as with the file missing, the start fails (102: no
// address answers; 103: no node count) instead of hanging in the emulator's open().
TEST_F(EmulatorCircuitTest, AScenarioOrImageThatIsNoFileOfItsKindIsRefusedAtOnce)
{
    const fs::path dir = inst.root() / "emu";
    struct Case {
        const char* what;
        const char* file;
        std::uintmax_t limit;
        int16_t initOk;
    };
    const Case cases[] = {
        {"scenario", "scenario.ini", std::uintmax_t{1} << 20, QuvCircuit::kInitNoDriver},
        {"image", "image.dat", std::uintmax_t{64} << 10, QuvCircuit::kInitTooManyNodes},
    };
    for (const auto& c : cases) {
        for (const char* kind : {"fifo", "/dev/zero", "oversized"}) {
            SCOPED_TRACE(std::string(c.what) + " as " + kind);
            scenario("");
            image(kThreeNodes);
            const fs::path file = dir / c.file;
            fs::remove(file);
            if (kind == std::string("fifo")) {
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            } else if (kind == std::string("/dev/zero")) {
                fs::create_symlink("/dev/zero", file);
            } else {
                std::ofstream(file) << "[Scenario]\n";
                fs::resize_file(file, c.limit + 1);
            }
            ASSERT_TRUE(test::returnsPromptly([&] { build(); }, kind == std::string("fifo") ? file : fs::path()));
            EXPECT_EQ(circuit->iInitOk, c.initOk);
            fs::remove(file);
        }
    }
}

TEST_F(EmulatorCircuitTest, NodeCountIsAskedAgainUntilItSettles)
{
    struct Case {
        const char* counts;
        int16_t initOk;
        uint8_t existNode;
        // Detection read, the start-up check and the count for iExistNode, each one request.
        std::size_t pauses;
    };
    const Case cases[] = {
        {"5", 0, 5, 1 + 1 + 1},
        {"40,40,5", 0, 5, 2 + 1 + 1},  // the detection read waits out both 40s
        {"40", QuvCircuit::kInitTooManyNodes, 40, 10 + 10 + 10},
    };
    for (const auto& c : cases) {
        scenario(std::string("NodeCounts=") + c.counts + "\n");
        image(test::readyNodes(5));
        sleeper.pauses.clear();
        build();
        EXPECT_EQ(circuit->iInitOk, c.initOk) << c.counts;
        EXPECT_EQ(circuit->iExistNode, c.existNode) << c.counts;
        EXPECT_EQ(sleeper.pauses, std::vector<std::chrono::milliseconds>(c.pauses, std::chrono::milliseconds(70)))
            << c.counts;
    }
}

TEST_F(EmulatorCircuitTest, PollsFollowTheImageFile)
{
    scenario("");
    image(kThreeNodes, {0, 0, 0, 0, 0, 0}, {4, 3, 2, 1});
    build();
    ASSERT_EQ(circuit->iInitOk, 0);

    // The detection read at start-up must not hide the first image from the host.
    Collection<QuvNode> data;
    ASSERT_EQ(circuit->DiagRead(data), 6);
    EXPECT_EQ(recordsOf(data), (std::vector<std::vector<int>>{{1, 0xF1, 0x12, 0xF3, 0x14, 15},
                                                              {2, 0xF9, 0x22, 0xF3, 0x24, 10},
                                                              {3, 0xF1, 0x32, 0xF3, 0x34, 6}}));
    EXPECT_EQ((std::vector<int>{circuit->yReadNode, circuit->yDataType, circuit->yStatus, circuit->yError}),
              (std::vector<int>{4, 3, 2, 1}));
    circuit->cNodes = data;

    Collection<QuvNode> again;
    EXPECT_EQ(circuit->DiagRead(again), 5);
    EXPECT_EQ(recordsOf(again), recordsOf(data));

    // Bit 1 of node 3's B1 drops while the display runs.
    std::vector<NodeImage> changed = kThreeNodes;
    changed[2].B1 = 0xF1;
    image(changed, {0, 0, 0, 0, 0, 0}, {4, 3, 2, 1});
    ASSERT_EQ(circuit->DiagRead(data), 6);
    ASSERT_EQ(data.Count(), 3);
    EXPECT_EQ(bytesOf(data(3).lDiagData), (std::vector<int>{3, 0xF1, 0x32, 0xF1, 0x34, 6}));
    circuit->cNodes = data;

    // The first header byte may count reads; it alone is no change.
    image(changed, {0, 0, 0, 0, 0, 0}, {5, 3, 2, 1});
    EXPECT_EQ(circuit->DiagRead(again), 5);
    EXPECT_EQ(recordsOf(again), recordsOf(data));
    EXPECT_EQ(circuit->yReadNode, 4);  // header bytes are taken from changed reads only
    EXPECT_TRUE(heard.events.empty());
}

// The emulator replays the simulation file's layout: one file, read once by the emulator behind
// the driver and once as the simulation file, gives the same records and header.
TEST_F(EmulatorCircuitTest, AFileReadsAlikeThroughTheEmulatorAndAsSimulationFile)
{
    scenario("");
    imageText("\"Circuit, quoted\"\r\nNodes = 3 ,\r\n\r\n4, 3,2 ,1,\r\n"
              "0,241,18,243,20,15\n1,\"249\",34,243,36,10,\r\n2,241,50,243,52,6\r"
              "0,0,0,0,0,0\r\n");
    build();
    ASSERT_EQ(circuit->iInitOk, 0);
    Collection<QuvNode> emulated;
    ASSERT_EQ(circuit->DiagRead(emulated), 6);
    const std::vector<int> emulatedHeader{circuit->yReadNode, circuit->yDataType, circuit->yStatus, circuit->yError};
    circuit.reset();

    QuvGlobal().bSimData = true;
    CircuitServices s;
    s.simulationFile = imagePath().string();
    QuvCircuit simulated(s);
    Collection<QuvNode> read;
    ASSERT_EQ(simulated.DiagRead(read), 6);
    EXPECT_EQ(recordsOf(read), recordsOf(emulated));
    EXPECT_EQ((std::vector<int>{simulated.yReadNode, simulated.yDataType, simulated.yStatus, simulated.yError}),
              emulatedHeader);
    EXPECT_EQ(recordsOf(read), (std::vector<std::vector<int>>{{1, 241, 18, 243, 20, 15},
                                                              {2, 249, 34, 243, 36, 10},
                                                              {3, 241, 50, 243, 52, 6}}));
}

TEST_F(EmulatorCircuitTest, ValueNoByteCanHoldGivesResult8)
{
    struct Case {
        const char* what;
        std::size_t position;  // image position of the faulty value
        int32_t value;
        ErrProtRecord errProt;
        std::vector<Event> events;
    };
    // The protocol is taken from the group being built (the values before the faulty one)
    // followed by the six values after the header, which are node 1's.
    const Case cases[] = {
        {"A1 of node 2", 4 + 6 + 1, 300, {1, 0, 0xF1, 0x12, 0xF3, 0, 0x14}, {{8, 1}}},
        {"number of node 2", 4 + 6, 256, {0, 0xF1, 0x12, 0xF3, 0x14, 0, 15}, {}},
        {"negative type of node 3", 4 + 12 + 5, -1, {2, 0xF1, 0x32, 0xF3, 0x34, 0, 0}, {{8, 2}}},
    };
    for (const auto& c : cases) {
        startAndPoll();
        Values faulty = test::driverImage(kThreeNodes);
        faulty[c.position] = c.value;
        imageValues(faulty, 3);
        QuvGlobal().ErrProt = {9, 9, 9, 9, 9, 9, 9};
        Collection<QuvNode> data = circuit->cNodes;
        EXPECT_EQ(circuit->DiagRead(data), 8) << c.what;
        EXPECT_EQ(data.Count(), 0) << c.what;
        EXPECT_EQ(QuvGlobal().ErrProt, c.errProt) << c.what;
        EXPECT_EQ(heard.events, c.events) << c.what;

        // The faulty read did not replace the last image: back to it, nothing changed.
        image(kThreeNodes);
        EXPECT_EQ(circuit->DiagRead(data), 5) << c.what;
    }
}

TEST_F(EmulatorCircuitTest, TimedOutNodeGivesAnEmptyRecordAndError104)
{
    std::vector<NodeImage> nodes = kThreeNodes;
    nodes[1].number = 255;
    scenario("");
    image(nodes);
    build();
    Collection<QuvNode> data;
    ASSERT_EQ(circuit->DiagRead(data), 6);
    EXPECT_EQ(recordsOf(data), (std::vector<std::vector<int>>{{1, 0xF1, 0x12, 0xF3, 0x14, 15},
                                                              {0, 0, 0, 0, 0, 0},
                                                              {3, 0xF1, 0x32, 0xF3, 0x34, 6}}));
    EXPECT_EQ(heard.events, (std::vector<Event>{{104, -1}}));
}

TEST_F(EmulatorCircuitTest, ProtocolCodeRaisesOnEveryChangedRead)
{
    startAndPoll(kThreeNodes, {7, 0x03, 0x20, 0, 0, 0x44});
    EXPECT_EQ(QuvGlobal().ErrProt, (ErrProtRecord{7, 0x03, 0x20, 0, 0, 0, 0x44}));

    Collection<QuvNode> data;
    EXPECT_EQ(circuit->DiagRead(data), 5);
    EXPECT_TRUE(heard.events.empty());

    image(kThreeNodes, {7, 0x03, 0x20, 0, 0, 0x44}, {0, 1, 0, 0});
    EXPECT_EQ(circuit->DiagRead(data), 6);
    EXPECT_EQ(heard.events, (std::vector<Event>{{8, 7}}));

    image(kThreeNodes);
    heard.events.clear();
    EXPECT_EQ(circuit->DiagRead(data), 6);
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(QuvGlobal().ErrProt[0], 0);
}

TEST_F(EmulatorCircuitTest, MissingLibraryGives102AndPollsFailQuietly)
{
    scenario("");
    image(kThreeNodes);
    build(inst.root() / "absent" / "libquvfunc.so");
    EXPECT_EQ(circuit->iInitOk, QuvCircuit::kInitNoDriver);
    EXPECT_EQ(circuit->iExistNode, 255);

    // A wrapper failure: the current records come back and nothing is raised.
    circuit->cNodes = Collection<QuvNode>{QuvNode{DiagData{77}, {}}};
    Collection<QuvNode> data;
    EXPECT_EQ(circuit->DiagRead(data), 0);
    ASSERT_EQ(data.Count(), 1);
    EXPECT_EQ(data(1).lDiagData.NodeNo, 77);
    EXPECT_TRUE(heard.events.empty());
    EXPECT_TRUE(constructionHeard.events.empty());
    EXPECT_TRUE(sleeper.pauses.empty());
}

// The emulator keeps what it parsed of its files until they change; every edit is seen by the
// next call.
TEST_F(EmulatorCircuitTest, AnEditOfTheScenarioOrTheImageIsSeenAtTheNextPoll)
{
    const auto imageText = [](uint8_t b1) {
        std::string text = "Emulated circuit\nNodes=3\n";
        std::vector<NodeImage> nodes = kThreeNodes;
        nodes[2].B1 = b1;
        const Values v = test::driverImage(nodes);
        for (std::size_t i = 0; i < v.size(); ++i) text += std::to_string(v[i]) + (i % 6 == 3 ? "\n" : ",");
        return text + "\n";
    };
    for (const auto& edit : test::fileEdits()) {
        startAndPoll();
        // 0xF3 and 0xF1 are three digits each: the file keeps its size; 0x01 makes it shorter.
        const uint8_t b1 = edit.keepsSize ? 0xF1 : 0x01;
        edit.apply(imagePath(), imageText(b1));
        Collection<QuvNode> data;
        ASSERT_EQ(circuit->DiagRead(data), 6) << edit.name;
        EXPECT_EQ(data(3).lDiagData.InDataB1, b1) << edit.name;
        circuit->cNodes = data;
        EXPECT_EQ(circuit->DiagRead(data), 5) << edit.name;

        // The scenario's counts: three nodes, then two.
        edit.apply(scenarioPath(), edit.keepsSize ? "[Scenario]\nNodeCounts=2\nImage=image.dat\n"
                                                  : "[Scenario]\nNodeCounts=02\nImage=image.dat\n");
        EXPECT_EQ(circuit->DiagRead(data), 5) << edit.name;
        EXPECT_EQ(circuit->iExistNode, 2) << edit.name;
    }
}

}  // namespace
}  // namespace quv
