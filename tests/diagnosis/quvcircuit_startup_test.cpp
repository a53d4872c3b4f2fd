/*
 * Exercises the start-up that the circuit runs inside its constructor: it tries the driver's base
 * addresses, counts the nodes, corrects the configuration for one customer and detects the
 * hardware type from a first read. Global settings, installation data and driver answers must
 * therefore be in place before the circuit is built, and many tests check only what construction
 * left behind in the driver, the log or a file. In simulation the driver is not created, which the
 * tests use both to isolate the configuration work and to reach DiagInit separately later.
 * Shutting down is a separate request and is not part of destruction.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "circuit_fixture.h"
#include "diagnosis/quvcircuit.h"
#include "platform/inifile.h"
#include "support/failure.h"

namespace quv {
namespace {

using test::failureOf;
using test::Event;
using test::NodeImage;

class Startup : public test::CircuitTest {};

TEST_F(Startup, TriesBothBaseAddressesInOrder)
{
    struct Case {
        const char* what;
        std::map<int32_t, int32_t> answers;
        std::vector<int32_t> counts;
        std::vector<int32_t> tried;
        int16_t initOk;
        uint8_t existNode;
        bool noNodes = false;
    };
    // An address succeeds with a positive answer; 0, -1 or no entry makes the circuit go on to the
    // next one. The node count is taken even when both fail, which is why 102 can come with a
    // count of 4. The count is stored in a byte and capped: 300 becomes 255, where plain
    // truncation would give 44. Zero and negative counts are stored as 255 too, so bNoNodes is
    // needed to tell them from too many nodes.
    const Case cases[] = {
        {"first address answers", {{0x260, 1}}, {3}, {0x260}, 0, 3},
        {"second address answers", {{0x280, 2}}, {3}, {0x260, 0x280}, 0, 3},
        {"neither answers, no nodes", {}, {0}, {0x260, 0x280}, 102, 255},
        {"neither answers, driver counts 4", {{0x260, 0}, {0x280, -1}}, {4}, {0x260, 0x280}, 102, 4},
        {"more than 32 nodes", {{0x260, 1}}, {40}, {0x260}, 103, 40},
        {"32 nodes", {{0x260, 1}}, {32}, {0x260}, 0, 32},
        {"a count beyond a byte", {{0x260, 1}}, {300}, {0x260}, 103, 255},
        // The same 103 and the same count 255, told apart for the error entry.
        {"started, no nodes", {{0x260, 1}}, {0}, {0x260}, 103, 255, true},
        {"started, negative count", {{0x260, 1}}, {-1}, {0x260}, 103, 255, true},
    };
    for (const auto& c : cases) {
        // The fake stays with the test and the circuit owns only a proxy to it, so the recorded
        // calls can still be read. It is declared before the circuit and therefore outlives it.
        test::FakeDriver d;
        d.initResults = c.answers;
        d.setNodeCounts(c.counts);
        test::RecordingListener heard;
        CircuitServices s;
        s.makeDriver = [&d] { return std::make_unique<test::DriverProxy>(d); };
        s.sleeper = &sleeper;
        // The listener has to go in through the constructor, because the start-up is over by the
        // time setListener could be called.
        QuvCircuit circuit(s, &heard);
        EXPECT_EQ(d.initCalls, c.tried) << c.what;
        EXPECT_EQ(circuit.iInitOk, c.initOk) << c.what;
        EXPECT_EQ(circuit.iExistNode, c.existNode) << c.what;
        EXPECT_EQ(circuit.bNoNodes, c.noNodes) << c.what;
        // Start-up failures are the caller's to report.
        for (const auto& e : heard.events) EXPECT_NE(e.first, 102) << c.what;
        EXPECT_EQ(d.deInitCalls, 0) << c.what;
    }
}

TEST_F(Startup, SimulationLeavesTheDriverAlone)
{
    // Must be set before build(), as the constructor decides then whether to make a driver.
    QuvGlobal().bSimData = true;
    auto circuit = build();
    EXPECT_EQ(driversMade, 0);
    EXPECT_EQ(circuit->iInitOk, 0);
    EXPECT_EQ(circuit->iExistNode, 0);
    EXPECT_EQ(circuit->iOpModeHDW, 0);
}

TEST_F(Startup, CustomerIsOrlaExactly)
{
    struct Case {
        std::optional<std::string> value;
        int16_t customer;
    };
    // The text is compared as it stands: a different case, a trailing blank or a longer name gives
    // 0, just as a missing entry does.
    const Case cases[] = {{"Orla", 1}, {"orla", 0}, {"ORLA", 0}, {"Orla ", 0}, {"OrlaX", 0}, {"", 0}, {std::nullopt, 0}};
    QuvGlobal().bSimData = true;
    for (const auto& c : cases) {
        inst.setCustomer(c.value);
        EXPECT_EQ(build()->iCustomer(), c.customer) << c.value.value_or("(missing)");
    }
}

TEST_F(Startup, ConfigurationPathAndTheMissingInstallationDirectory)
{
    QuvGlobal().bSimData = true;
    test::RecordingListener heard;
    EXPECT_EQ(build(&heard)->sIniFile(), "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI");
    EXPECT_TRUE(heard.events.empty());

    inst.setInstallDir(std::nullopt);
    auto circuit = build(&heard);
    // Without the installation directory the path keeps only its fixed part, and construction goes
    // on after reporting event 2.
    EXPECT_EQ(circuit->sIniFile(), "\\Roboter\\Init\\QUVDIAG.INI");
    EXPECT_EQ(heard.events, (std::vector<Event>{{2, -1}}));
    // The construction listener hears construction only.
    EXPECT_EQ(circuit->listener(), nullptr);
}

TEST_F(Startup, StateNamesAreTranslatedAndTheirLookupMayFail)
{
    QuvGlobal().bSimData = true;
    const auto circuit = build();
    ASSERT_EQ(circuit->cStateValues.Count(), 13);
    EXPECT_EQ(circuit->cStateValues(1), "T(QuvDiagState)");
    EXPECT_EQ(circuit->cStateValues(13), "T(QuvDiagDrivesOn)");

    // Without the language library the name lookup throws, and the constructor passes that on to
    // the caller.
    setLanguageLibrary(nullptr);
    EXPECT_EQ(failureOf([&] { build(); }), errDllLoad);
}

TEST_F(Startup, CustomerCorrectsTheHideListsOfNodes1And2)
{
    struct Case {
        const char* what;
        std::optional<std::string> customer;
        std::optional<std::string> node1, node2;  // nullopt: key missing
        std::string expect1, expect2;             // kMissingValue: still missing
    };
    const std::string missing(kMissingValue);
    // A list is replaced only when it is missing or consists of 10 alone, blanks aside. "10,11"
    // holds more than that and stays, and each node is judged separately.
    const Case cases[] = {
        {"both 10", "Orla", "10", "10", "6,7,10,11", "1,4,5,8,10"},
        {"both missing", "Orla", std::nullopt, std::nullopt, "6,7,10,11", "1,4,5,8,10"},
        {"own lists stay", "Orla", "3", "2,4", "3", "2,4"},
        {"blanks around 10", "Orla", " 10 ", "10,11", "6,7,10,11", "10,11"},
        {"other customer", "Kunde", "10", std::nullopt, "10", missing},
        {"no customer", std::nullopt, "10", "10", "10", "10"},
    };
    driver.initResults[QuvCircuit::kBaseAddress1] = 1;
    for (const auto& c : cases) {
        inst.setCustomer(c.customer);
        std::string ini = "[Global]\r\nIconDir=C:\\Icons\r\n";
        if (c.node1) ini += "[Node1]\r\nHide=" + *c.node1 + "\r\n";
        if (c.node2) ini += "[Node2]\r\nHide=" + *c.node2 + "\r\n";
        inst.writeFile(kIniFile, ini);
        // The circuit is dropped at once: the correction happens during construction and its
        // result is in the file.
        build();
        std::string v1, v2;
        ReadIniString(kIniFile, "Node1", "Hide", v1);
        ReadIniString(kIniFile, "Node2", "Hide", v2);
        EXPECT_EQ(v1, c.expect1) << c.what;
        EXPECT_EQ(v2, c.expect2) << c.what;
        // This also holds for a customer without a value, since an empty optional is unequal to
        // any text. For these rows the file must stay the same byte for byte, not just in its Hide
        // entries.
        if (c.customer != "Orla") {
            EXPECT_EQ(inst.readFile(kIniFile), ini) << c.what;
        }
    }
}

TEST_F(Startup, CorrectionRunsAlsoWhenNoAddressAnswers)
{
    inst.setCustomer("Orla");
    inst.writeFile(kIniFile, "");
    build();
    std::string v;
    EXPECT_TRUE(ReadIniString(kIniFile, "Node1", "Hide", v));
    EXPECT_EQ(v, "6,7,10,11");
}

TEST_F(Startup, OtherCustomersDoNotCreateTheConfigurationFile)
{
    driver.initResults[QuvCircuit::kBaseAddress1] = 1;
    build();
    EXPECT_FALSE(inst.exists(kIniFile));
}

TEST_F(Startup, HardwareTypeFromBit3OfTheFirstBytes)
{
    const auto node = [](int nr, bool a1, bool b1) {
        NodeImage n{nr};
        n.A1 = a1 ? 0xFF : 0xF7;
        n.B1 = b1 ? 0xFF : 0xF7;
        return n;
    };
    struct Case {
        const char* what;
        std::vector<NodeImage> nodes;
        int16_t opModeHDW;
    };
    // Bit 3 is collected over all nodes, separately for A1 and B1. Seen on just one of the
    // channels it gives 15; seen on both, even in different nodes, or on neither, it gives 10.
    const Case cases[] = {
        {"A1 in one node, B1 in none", {node(0, false, false), node(1, true, false)}, 15},
        {"B1 in one node, A1 in none", {node(0, false, true), node(1, false, false)}, 15},
        {"both, in different nodes", {node(0, true, false), node(1, false, true)}, 10},
        {"both in one node", {node(0, true, true)}, 10},
        {"neither", {node(0, false, false), node(1, false, false)}, 10},
        {"no nodes", {}, 10},
    };
    for (const auto& c : cases) {
        test::FakeDriver d;
        d.initResults[0x260] = 1;
        d.setNodeCounts({static_cast<int32_t>(c.nodes.size())});
        d.image = test::driverImage(c.nodes);
        CircuitServices s;
        s.makeDriver = [&d] { return std::make_unique<test::DriverProxy>(d); };
        s.sleeper = &sleeper;
        QuvCircuit circuit(s);
        EXPECT_EQ(circuit.iOpModeHDW, c.opModeHDW) << c.what;
        // The detection read is kept as the node records.
        EXPECT_EQ(circuit.cNodes.Count(), static_cast<int32_t>(c.nodes.size())) << c.what;
    }
}

TEST_F(Startup, DetectionReadDoesNotHideTheFirstChange)
{
    healthyDriver(test::readyNodes(2));
    auto circuit = build();
    Collection<QuvNode> data;
    // Construction has already read these same nodes once, yet the first read by a caller still
    // gives 6. Only the repeat with unchanged data gives 5.
    EXPECT_EQ(circuit->DiagRead(data), 6);
    EXPECT_EQ(circuit->DiagRead(data), 5);
}

TEST_F(Startup, LogOfAHealthyStartAndOfTheEnd)
{
    logOn();
    healthyDriver(test::readyNodes(1));
    // The returned circuit is not kept, so it is destroyed at the end of this statement and the
    // closing entries are already in the log when it is compared.
    build();
    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "Start Logging QuvCircuit",
                                 "DiagClass logging Start",
                                 " QuvCircuit.DiagRead Ende",  // the hardware-type detection
                                 "End Logging QuvCircuit",
                                 "DiagClass logging End",
                                 "Logging end",
                                 "Logging end",
                             }));
    // One pause for the detection read, one for each count request.
    EXPECT_EQ(sleeper.pauses.size(), 3u);
    // The model leaves shutting the driver down to its owner.
    EXPECT_EQ(driver.deInitCalls, 0);
}

TEST_F(Startup, FailuresInsideDiagInitAreLoggedStepByStep)
{
    logOn();
    // Construction in simulation avoids the throwing factory. The flag is switched off afterwards,
    // so the first attempt to make a driver happens inside DiagInit.
    QuvGlobal().bSimData = true;
    auto s = services();
    s.makeDriver = []() -> std::unique_ptr<platform::Driver> { throw Failure(errDllLoad, "no driver"); };
    test::RecordingListener heard;
    QuvCircuit circuit(s);
    circuit.setListener(&heard);
    QuvGlobal().bSimData = false;

    EXPECT_FALSE(circuit.DiagInit(0x260));
    // The failed start does not cut DiagInit short: the read and the hardware detection still run
    // and each logs its own failure, while the listener hears a single event.
    EXPECT_EQ(logMessages(), (std::vector<std::string>{
                                 "Start Logging QuvCircuit",
                                 " QuvCircuit.DiagInit :no driver",
                                 " QuvCircuit.DiagRead :no driver",
                                 "Quvcirciut.GetHardwareType: no driver",
                             }));
    EXPECT_EQ(heard.events, (std::vector<Event>{{101, -1}}));
    EXPECT_EQ(circuit.iOpModeHDW, 10);  // nothing read: neither bit is set
}

TEST_F(Startup, FailureInsideConstructionReachesTheCaller)
{
    auto s = services();
    s.makeDriver = []() -> std::unique_ptr<platform::Driver> { throw Failure(errDllLoad, "no driver"); };
    // Both starts fail quietly; the count request afterwards is not guarded.
    EXPECT_THROW(QuvCircuit circuit(s), Failure);
}

TEST_F(Startup, ShutDownThroughDiagInitMinusOne)
{
    healthyDriver(test::readyNodes(1));
    auto circuit = build();
    // -1 asks for shutdown instead of naming an address. The answer is false even when it works,
    // and the driver gets no further start call, as the count of 1 below shows.
    EXPECT_FALSE(circuit->DiagInit(-1));
    EXPECT_EQ(driver.deInitCalls, 1);
    EXPECT_EQ(driver.initCalls.size(), 1u);

    // Switched on only now so that the log holds nothing from the start-up. The failing shutdown
    // is caught and logged, not thrown.
    logOn();
    driver.deInitFailure = Failure(errEntryPointMissing, "no QuvDeInit");
    EXPECT_FALSE(circuit->DiagInit(-1));
    EXPECT_EQ(logMessages(), std::vector<std::string>{" QuvCircuit.DiagInit :no QuvDeInit"});
}

TEST_F(Startup, SendCommandAndDataType)
{
    healthyDriver(test::readyNodes(2));
    auto circuit = build();
    EXPECT_EQ(circuit->SendCommand(), 2);
    driver.setNodeCounts({0});
    // As in the constructor, a count of 0 is answered with 255.
    EXPECT_EQ(circuit->SendCommand(), 255);

    // Switched to simulation, the model reads the file and no longer asks the driver.
    inst.writeFile(kSimFile, "t\nNodes=1\n0,0,0,0, 4,1,2,3,4,5, 0,0,0,0,0,0\n");
    circuit->SetDataType(true);
    // Taken after the switch and before the read, so that any count request made by DiagRead would
    // show.
    const int before = driver.getNodesCalls;
    Collection<QuvNode> data;
    EXPECT_EQ(circuit->DiagRead(data), 6);
    ASSERT_EQ(data.Count(), 1);
    EXPECT_EQ(data(1).lDiagData.NodeNo, 5);
    EXPECT_EQ(driver.getNodesCalls, before);
}

TEST_F(Startup, NoRobotNames)
{
    QuvGlobal().bSimData = true;
    const auto circuit = build();
    // The numbers include both ends of the node range, 1 and 32, and values outside it, none of
    // which may fail.
    for (const int16_t nr : std::initializer_list<int16_t>{-1, 0, 1, 32, 255}) EXPECT_EQ(circuit->GetMyRobot(nr), "") << nr;
}

}  // namespace
}  // namespace quv
