/*
 * Polls a circuit model through DiagRead and judges each outcome by the result code, the caller's
 * collection, the events and the log. Result 6 brings new records, 5 hands back cNodes and 8
 * leaves the collection empty. Result 0 covers two cases: a failure below the model hands back
 * cNodes silently, while one in the model raises 101 and leaves the collection untouched. DiagRead
 * does not fill cNodes, so the caller has to assign the records it wants to see again at an
 * unchanged read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "circuit_fixture.h"
#include "diagnosis/quvcircuit.h"
#include "support/failure.h"

namespace quv {
namespace {
using test::Event;
using test::NodeImage;
using Values = std::vector<int32_t>;

std::vector<int> nodeNumbers(const Collection<QuvNode>& nodes)
{
    std::vector<int> numbers;
    for (const auto& e : nodes) numbers.push_back(e.value.lDiagData.NodeNo);
    return numbers;
}

// A model started on the fake driver, listened to after construction.
class DiagReadTest : public test::CircuitTest {
protected:
    // Listening begins after build(), so events raised during construction do not reach heard. The
    // marker must also be set after build(), because the detection read at start-up fills cNodes.
    void start(const std::vector<NodeImage>& nodes, Values trailer = {0, 0, 0, 0, 0, 0})
    {
        healthyDriver(nodes, std::move(trailer));
        circuit = build();
        circuit->setListener(&heard);
        // cNodes holds the detection read; a marker shows what DiagRead hands back from it.
        circuit->cNodes = Collection<QuvNode>{QuvNode{DiagData{77}, {}}};
    }
    // What a caller might still hold from before. The numbers 99 and 98 match neither the marker
    // 77 nor a node in these tests, so the numbers found afterwards tell whether DiagRead
    // replaced, emptied or ignored the collection.
    Collection<QuvNode> sentinel() const { return Collection<QuvNode>{QuvNode{DiagData{99}, {}}, QuvNode{DiagData{98}, {}}}; }

    std::unique_ptr<QuvCircuit> circuit;
    test::RecordingListener heard;
};

TEST_F(DiagReadTest, ChangedDataBecomeNewRecords)
{
    start({{0, 0x11, 0x12, 0x13, 0x14, 0x15}, {1, 0x21, 0x22, 0x23, 0x24, 0x25}});
    // The nodes stay the same; only the six trailer values and the four header values differ from
    // those the model started on.
    driver.image = test::driverImage({{0, 0x11, 0x12, 0x13, 0x14, 0x15}, {1, 0x21, 0x22, 0x23, 0x24, 0x25}},
                                     {0, 0x31, 0x32, 0x33, 0x34, 0x35}, {4, 3, 2, 1});
    Collection<QuvNode> data = sentinel();
    ASSERT_EQ(circuit->DiagRead(data), 6);
    ASSERT_EQ(data.Count(), 2);
    const DiagData& d = data(2).lDiagData;
    EXPECT_EQ(d.NodeNo, 2);  // the driver counts from 0
    EXPECT_EQ(d.InDataA1, 0x21);
    EXPECT_EQ(d.InDataA2, 0x22);
    EXPECT_EQ(d.InDataB1, 0x23);
    EXPECT_EQ(d.InDataB2, 0x24);
    EXPECT_EQ(d.ModType, 0x25);
    EXPECT_EQ(data(1).lDiagData.NodeNo, 1);
    // The four header values are taken in order: 4, 3, 2, 1 become read node, data type, status
    // and error.
    EXPECT_EQ((std::vector<int>{circuit->yReadNode, circuit->yDataType, circuit->yStatus, circuit->yError}),
              (std::vector<int>{4, 3, 2, 1}));
    // Byte 5 is not part of the driver's protocol; trailer byte 6 lands in byte 6.
    EXPECT_EQ(QuvGlobal().ErrProt, (ErrProtRecord{0, 0x31, 0x32, 0x33, 0x34, 0, 0x35}));
    EXPECT_EQ(circuit->iExistNode, 2);
    EXPECT_EQ(nodeNumbers(circuit->cNodes), std::vector<int>{77});  // never stored by DiagRead
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(DiagReadTest, UnchangedDataHandBackTheCurrentRecords)
{
    start(test::readyNodes(2));
    Collection<QuvNode> data;
    // The image has not moved since the start, yet the first poll gives 6: the detection read does
    // not count as the caller's read. Only the second poll can be unchanged.
    ASSERT_EQ(circuit->DiagRead(data), 6);
    data = sentinel();
    EXPECT_EQ(circuit->DiagRead(data), 5);
    // The marker comes back, not the node numbers of the first poll, because nobody assigned those
    // records to cNodes.
    EXPECT_EQ(nodeNumbers(data), std::vector<int>{77});
}

TEST_F(DiagReadTest, WrapperFailureHandsBackTheCurrentRecordsWithoutAnEvent)
{
    start(test::readyNodes(2));
    driver.readFailure = Failure(errEntryPointMissing, "no QuvRead");
    Collection<QuvNode> data = sentinel();
    EXPECT_EQ(circuit->DiagRead(data), 0);
    EXPECT_EQ(nodeNumbers(data), std::vector<int>{77});
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(DiagReadTest, UnpackFailureTakesTheProtocolAndEmptiesTheRecords)
{
    start(test::readyNodes(2));
    logOn();
    // Count 255 with a full image: the six values after the header become the protocol.
    Values full(256);
    // Each value equals its position, so the protocol shows where it was taken from: positions 4
    // to 9, right behind the four header values. The 256 values make a header and 42 groups of
    // six, far short of 255 nodes.
    for (int i = 0; i < 256; ++i) full[static_cast<std::size_t>(i)] = i;
    driver.image = full;
    driver.setNodeCounts({255});
    Collection<QuvNode> data = sentinel();
    EXPECT_EQ(circuit->DiagRead(data), 8);
    EXPECT_EQ(data.Count(), 0);
    EXPECT_EQ(circuit->iExistNode, 255);
    EXPECT_EQ(QuvGlobal().ErrProt, (ErrProtRecord{4, 5, 6, 7, 8, 0, 9}));
    // The event carries 8 as its number and the first protocol value, here 4, as its index.
    EXPECT_EQ(heard.events, (std::vector<Event>{{8, 4}}));
    EXPECT_EQ(logMessages(), (std::vector<std::string>{" QuvCircuit.DiagRead Fehlerprtokol, 4", " QuvCircuit.DiagRead Ende"}));

    // With code 0 among the taken values nothing is raised.
    full[4] = 0;
    // Position 4 supplies the protocol code. Setting it to 0 silences the event, but the result
    // stays 8, since unpacking still fails.
    driver.image = full;
    heard.events.clear();
    EXPECT_EQ(circuit->DiagRead(data), 8);
    EXPECT_TRUE(heard.events.empty());
}

TEST_F(DiagReadTest, OwnFailuresRaise101AndLeaveNewDataAlone)
{
    struct Case {
        const char* what;
        std::function<void(test::FakeDriver&)> arrange;
        const char* logLine;
    };
    const Case cases[] = {
        // The count request says 3, the read itself only 2: the record loop runs out of groups.
        {"fewer node groups than counted", [](test::FakeDriver& d) { d.setNodeCounts({3, 3, 2}); },
         " QuvCircuit.DiagRead :Subscript out of range"},
        // A failure among the header bytes makes the bad value itself part of the protocol.
        {"taken protocol holds no byte",
         [](test::FakeDriver& d) {
             d.image = test::driverImage(test::readyNodes(2), {0, 0, 0, 0, 0, 0}, {0, 300, 0, 0});
         },
         " QuvCircuit.DiagRead :Overflow"},
        {"listener fails", [](test::FakeDriver& d) { d.image = test::driverImage(test::readyNodes(2), {5, 0, 0, 0, 0, 0}); },
         " QuvCircuit.DiagRead :Permission denied"},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so the log is removed before each start; otherwise the last
        // message could come from the case before.
        inst.removeLogFile();
        QuvGlobal().ErrProt = {1, 2, 3, 4, 5, 6, 7};
        start(test::readyNodes(2));
        logOn();
        c.arrange(driver);
        struct Failing : test::RecordingListener {
            void QuvClassError(int16_t& ErrNo, int16_t& Index) override
            {
                RecordingListener::QuvClassError(ErrNo, Index);
                // It throws on event 8 only, so the 101 that reports this very failure can still
                // be delivered and recorded.
                if (ErrNo == 8) throw Failure(errPermissionDenied);
            }
        } failing;
        circuit->setListener(&failing);
        Collection<QuvNode> data = sentinel();
        EXPECT_EQ(circuit->DiagRead(data), 0) << c.what;
        EXPECT_EQ(nodeNumbers(data), (std::vector<int>{99, 98})) << c.what;
        ASSERT_FALSE(failing.events.empty()) << c.what;
        // Only the last event is compared, because the failing listener has already recorded {8,
        // 5} before the 101.
        EXPECT_EQ(failing.events.back(), Event(101, -1)) << c.what;
        EXPECT_EQ(logMessages().back(), c.logLine) << c.what;
        EXPECT_EQ(logCount(" QuvCircuit.DiagRead Ende"), 0u) << c.what;
        // failing ends with this loop pass while the model lives on until the next start, so the
        // model must let go of it here.
        circuit->setListener(nullptr);
    }
}

TEST_F(DiagReadTest, ProtocolThatIsNoByteLeavesTheLastOneWhole)
{
    start(test::readyNodes(2));
    QuvGlobal().ErrProt = {1, 2, 3, 4, 5, 0, 7};
    // Two valid zeros precede the -1. Were the protocol stored value by value, they would already
    // have overwritten the old 1 and 2; all values must convert before any is stored.
    driver.image = test::driverImage(test::readyNodes(2), {}, {0, 0, -1, 0});
    Collection<QuvNode> data;
    EXPECT_EQ(circuit->DiagRead(data), 0);
    EXPECT_EQ(QuvGlobal().ErrProt, (ErrProtRecord{1, 2, 3, 4, 5, 0, 7}));
}

TEST_F(DiagReadTest, NegativeSimulationCountFailsTheRead)
{
    start(test::readyNodes(1));
    inst.writeFile(kSimFile, "t\nNodes=-3\n0,0,0,0,0,0,0,0,0,0\n");
    // Switching after the start lets the model come up on the healthy driver, so only this poll
    // meets the count of -3.
    circuit->SetDataType(true);
    Collection<QuvNode> data = sentinel();
    EXPECT_EQ(circuit->DiagRead(data), 0);
    EXPECT_EQ(heard.events, (std::vector<Event>{{101, -1}}));
    EXPECT_EQ(nodeNumbers(data), (std::vector<int>{99, 98}));
}

TEST_F(DiagReadTest, SimulationFileProblems)
{
    struct Case {
        const char* what;
        std::optional<std::string> text;  // nullopt: no file
        int16_t rc;
        uint8_t existNode;
        std::vector<std::string> log;
        std::vector<Event> events;
    };
    const std::string ende = " QuvCircuit.DiagRead Ende";
    // The count decides how far a faulty file gets. 40000 exceeds the 16-bit Integer, so the count
    // request fails and iExistNode becomes 255. 300 passes that step but fits no byte, so the
    // model fails with 101 and iExistNode keeps the 2 of the good read. A file with a usable count
    // but bad or too few values still updates iExistNode, and only the result 0 reports it.
    const Case cases[] = {
        {"missing file", std::nullopt, 0, 255, {" DiagClass.mQuvGetNodes:File not found", ende}, {}},
        {"only a title", "Simulation", 0, 255, {" DiagClass.mQuvGetNodes:Input past end of file", ende}, {}},
        {"short file", "t\nNodes=2\n1,2,3,4,5,6,7,8,9,10\n", 0, 2, {ende}, {}},
        {"non-numeric field", "t\nNodes=0\n0,0,0,0,x,0,0,0,0,0\n", 0, 0, {ende}, {}},
        {"huge node count", "t\nNodes=40000\n0,0,0,0,0,0,0,0,0,0\n", 0, 255, {" DiagClass.mQuvGetNodes:Overflow", ende}, {}},
        // A count that fits the Integer but not the byte fails the read itself.
        {"node count above 255", "t\nNodes=300\n0,0,0,0,0,0,0,0,0,0\n", 0, 2, {" QuvCircuit.DiagRead :Overflow"}, {{101, -1}}},
    };
    for (const auto& c : cases) {
        inst.writeFile(kSimFile, "t\nNodes=2\n0,0,0,0, 0,1,2,3,4,5, 1,1,2,3,4,5, 0,0,0,0,0,0\n");
        QuvGlobal().bSimData = true;
        circuit = build();
        circuit->setListener(&heard);
        heard.events.clear();
        Collection<QuvNode> data;
        ASSERT_EQ(circuit->DiagRead(data), 6) << c.what;
        // Plays the host's part: these records, nodes 1 and 2, are what a failure below the model
        // must hand back.
        circuit->cNodes = data;

        // Logging starts only after the good read, so the log holds the faulty read's lines alone.
        logOn();
        if (c.text) inst.writeFile(kSimFile, *c.text);
        else std::filesystem::remove(inst.native(kSimFile));
        data = sentinel();
        EXPECT_EQ(circuit->DiagRead(data), c.rc) << c.what;
        EXPECT_EQ(circuit->iExistNode, c.existNode) << c.what;
        // The wrapper's failure hands back the current records; the model's own leaves them.
        const std::vector<int> expected = c.events.empty() ? std::vector<int>{1, 2} : std::vector<int>{99, 98};
        EXPECT_EQ(nodeNumbers(data), expected) << c.what;
        EXPECT_EQ(logMessages(), c.log) << c.what;
        EXPECT_EQ(heard.events, c.events) << c.what;
        QuvGlobal().bLogOn = false;
        inst.removeLogFile();
    }
}

TEST_F(DiagReadTest, ProtocolCodeRaisesOnEveryChangedRead)
{
    start(test::readyNodes(1), {7, 0, 0, 0, 0, 0});
    logOn();
    Collection<QuvNode> data;
    EXPECT_EQ(circuit->DiagRead(data), 6);
    EXPECT_EQ(circuit->DiagRead(data), 5);  // unchanged: nothing raised, protocol kept
    EXPECT_EQ(QuvGlobal().ErrProt[0], 7);
    // A change in the second header value is enough to make the read count as changed, and the
    // same code 7 is then raised again.
    driver.image[1] = 1;
    EXPECT_EQ(circuit->DiagRead(data), 6);
    EXPECT_EQ(heard.events, (std::vector<Event>{{8, 7}, {8, 7}}));
    EXPECT_EQ(logCount(" QuvCircuit.DiagRead Fehlerprotokol 7"), 2u);
    EXPECT_EQ(logCount(" QuvCircuit.DiagRead Ende"), 3u);

    driver.image = test::driverImage(test::readyNodes(1));
    heard.events.clear();
    // A changed read without a code overwrites the protocol, so the old 7 is cleared rather than
    // kept.
    EXPECT_EQ(circuit->DiagRead(data), 6);
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(QuvGlobal().ErrProt[0], 0);
}

TEST_F(DiagReadTest, TimedOutNodeGivesAnEmptyRecordAndError104)
{
    // Number 255 marks a timed-out node. The second group carries 1 to 5 behind it to show that
    // these values are dropped, and the record stays in place so that later nodes keep their
    // positions.
    start({{0, 1, 2, 3, 4, 5}, {255, 1, 2, 3, 4, 5}, {2, 6, 7, 8, 9, 10}, {255, 0, 0, 0, 0, 0}});
    logOn();
    Collection<QuvNode> data;
    ASSERT_EQ(circuit->DiagRead(data), 6);
    ASSERT_EQ(data.Count(), 4);
    const DiagData& timedOut = data(2).lDiagData;
    EXPECT_EQ((std::vector<int>{timedOut.NodeNo, timedOut.InDataA1, timedOut.InDataA2, timedOut.InDataB1,
                                timedOut.InDataB2, timedOut.ModType}),
              (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(data(3).lDiagData.NodeNo, 3);
    EXPECT_EQ(data(3).lDiagData.ModType, 10);
    EXPECT_EQ(heard.events, (std::vector<Event>{{104, -1}, {104, -1}}));
    EXPECT_EQ(logCount(" QuvCircuit.DiagRead Timeout"), 2u);
}

TEST_F(DiagReadTest, ListenerMayCallBackIntoTheModel)
{
    start(test::readyNodes(1), {3, 0x03, 0, 0, 0, 0});
    struct Asking : QuvCircuitListener {
        QuvCircuit* model = nullptr;
        // Starts at -1 so that a listener that was not called cannot pass for one that got an
        // answer.
        int16_t comErr = -1;
        void QuvClassError(int16_t&, int16_t&) override { comErr = model->GetComErr(); }
    } asking;
    asking.model = circuit.get();
    circuit->setListener(&asking);
    Collection<QuvNode> data;
    EXPECT_EQ(circuit->DiagRead(data), 6);
    EXPECT_EQ(asking.comErr, 2);  // the protocol is stored before it is reported
}

}  // namespace
}  // namespace quv
