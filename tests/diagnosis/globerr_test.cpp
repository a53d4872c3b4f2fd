/*
 * Checks the error counts that GetComErr and GetGlobErr derive from the global ErrProt record and
 * from a node's input bytes. GetGlobErr adds a weighted count of protocol bits to a count of
 * missing channel bits for one node. Its argument is a node number counted from 1, passed by
 * reference because -1 is replaced by the marked node. The tests isolate each part first, then
 * cover the sum, the marked node and a node that does not exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit_fixture.h"
#include "diagnosis/quvcircuit.h"

namespace quv {
namespace {

// Has opposite meanings in the two parts: in a protocol byte every error bit is set, while in a
// channel byte no input is missing.
constexpr uint8_t F = 0xFF;

class ErrorCounts : public test::CircuitTest {};

TEST_F(ErrorCounts, CommunicationErrorsAreTheBitsOfInformationByte1)
{
    struct Case {
        uint8_t byte1;
        int16_t count;
    };
    auto circuit = test::circuitWithNodes({});
    for (const auto c : {Case{0, 0}, Case{0x01, 1}, Case{0xA5, 4}, Case{0xFF, 8}}) {
        // All later bytes are full, so a count that strayed beyond byte 1 would show. 0xA5 has
        // bits 0, 2, 5 and 7 set, hence 4.
        QuvGlobal().ErrProt = {9, c.byte1, F, F, F, F, F};
        EXPECT_EQ(circuit->GetComErr(), c.count) << int(c.byte1);
    }
}

TEST_F(ErrorCounts, ProtocolPart)
{
    struct Case {
        const char* what;
        ErrProtRecord prot;
        int16_t count;
    };
    // In the last row, bits 0 and 2 of byte 2 give 2 each, and one bit each in bytes 3 and 4 gives
    // 1 more, 6 in all.
    const Case cases[] = {
        {"nothing", {0, 0, 0, 0, 0, 0, 0}, 0},
        {"byte 2 = 0x05", {0, 0, 0x05, 0, 0, 0, 0}, 4},
        {"byte 2 bits 0 to 2 weigh 2", {0, 0, 0x07, 0, 0, 0, 0}, 6},
        {"byte 2 bits 3 to 7 weigh 1", {0, 0, 0xF8, 0, 0, 0, 0}, 5},
        {"byte 3 bits 0 to 2 do not count", {0, 0, 0, 0x07, 0, 0, 0}, 0},
        {"byte 3 bits 3 to 7", {0, 0, 0, 0xF8, 0, 0, 0}, 5},
        {"byte 4 every bit", {0, 0, 0, 0, 0xFF, 0, 0}, 8},
        {"byte 5 not 0", {0, 0, 0, 0, 0, 0x40, 0}, 1},
        {"code, byte 1 and byte 6 do not count", {7, 0xFF, 0, 0, 0, 0, 0xFF}, 0},
        {"together", {0, 0, 0x05, 0x08, 0x01, 0, 0}, 6},
    };
    // This all-zero node would add one channel error if it were checked, so the expected counts
    // also prove that it is skipped.
    auto circuit = test::circuitWithNodes({DiagData{1, 0, 0, 0, 0, 0}});
    circuit->iInitOk = 102;  // counts the protocol only
    for (const auto& c : cases) {
        QuvGlobal().ErrProt = c.prot;
        int16_t nr = 1;
        EXPECT_EQ(circuit->GetGlobErr(nr), c.count) << c.what;
    }
}

TEST_F(ErrorCounts, ChannelPart)
{
    struct Case {
        const char* what;
        DiagData bytes;  // NodeNo, A1, A2, B1, B2, ModType
        int16_t customer;
        int16_t count;
    };
    // A set bit means the input is present, so errors are cleared bits: 0xF8 on B2 lacks bits 0 to
    // 2 and counts 3. A node with all bytes 0 counts as a single error, not one per bit.
    const Case cases[] = {
        {"everything set", {1, F, F, F, F, 0}, 0, 0},
        {"bit 0 of B2 missing", {1, F, F, F, 0xFE, 0}, 0, 1},
        {"bit 1 missing on A1 only", {1, 0xFD, F, F, F, 0}, 0, 0},
        {"bit 1 missing on A1 and B1, present on B2", {1, 0xFD, F, 0xFD, F, 0}, 0, 1},
        {"bits 0 to 2 missing on B2", {1, F, F, F, 0xF8, 0}, 0, 3},
        {"customer: bit 3 of B2 missing", {1, F, F, F, 0xF7, 0}, 1, 1},
        {"other customer: bit 3 of B2 missing", {1, F, F, F, 0xF7, 0}, 0, 0},
        {"customer: bit 7 of A2 and B2 missing", {1, F, 0x7F, F, 0x7F, 0}, 1, 1},
        {"customer: bit 7 of A2 only missing", {1, F, 0x7F, F, F, 0}, 1, 0},
        {"channel mismatch", {1, F, F, F, 0xEF, 0}, 0, 1},
        {"bit 5 of B2 missing", {1, F, F, F, 0xDF, 0}, 0, 1},
        {"all bytes 0", {1, 0, 0, 0, 0, 0}, 0, 1},
        {"all bytes 0, customer", {1, 0, 0, 0, 0, 0}, 1, 1},
    };
    for (const auto& c : cases) {
        // The tested node comes second, behind one without errors, so reading the wrong position
        // would give 0.
        auto circuit = test::circuitWithNodes({DiagData{1, F, F, F, F, 0}, c.bytes});
        circuit->setCustomerForTools(c.customer);
        int16_t nr = 2;
        EXPECT_EQ(circuit->GetGlobErr(nr), c.count) << c.what;
    }
}

TEST_F(ErrorCounts, ProtocolAndChannelsAdd)
{
    // Bit 0 of byte 2 weighs 2 and the missing bit 5 of B2 adds 1, which makes 3.
    QuvGlobal().ErrProt = {0, 0, 0x01, 0, 0, 0, 0};
    auto circuit = test::circuitWithNodes({DiagData{1, F, F, F, 0xDF, 0}});
    int16_t nr = 1;
    EXPECT_EQ(circuit->GetGlobErr(nr), 3);
}

TEST_F(ErrorCounts, MinusOneMeansTheMarkedNodeAndIsWrittenBack)
{
    // 0xDE lacks bits 0 and 5, so the second node counts 2 and the first 0.
    auto circuit = test::circuitWithNodes({DiagData{1, F, F, F, F, 0}, DiagData{2, F, F, F, 0xDE, 0}});
    circuit->iMarkedNode = 2;
    int16_t nr = -1;
    EXPECT_EQ(circuit->GetGlobErr(nr), 2);
    EXPECT_EQ(nr, 2);

    // Nothing marked: no node is checked.
    circuit->iMarkedNode = 0;
    nr = -1;
    EXPECT_EQ(circuit->GetGlobErr(nr), 0);
    EXPECT_EQ(nr, 0);

    // After a failed start-up the protocol count is all, and the argument stays.
    circuit->iMarkedNode = 2;
    circuit->iInitOk = 103;
    nr = -1;
    EXPECT_EQ(circuit->GetGlobErr(nr), 0);
    EXPECT_EQ(nr, -1);
}

TEST_F(ErrorCounts, MissingNodeIsLoggedCheckByCheck)
{
    // Bit 3 of byte 2 weighs 1, so the result 1 is the protocol's share and the missing node adds
    // nothing.
    QuvGlobal().ErrProt = {0, 0, 0x08, 0, 0, 0, 0};
    logOn();
    auto circuit = test::circuitWithNodes({});
    for (const int16_t customer : {int16_t{0}, int16_t{1}}) {
        inst.createLogFile();
        circuit->setCustomerForTools(customer);
        int16_t nr = 4;
        EXPECT_EQ(circuit->GetGlobErr(nr), 1) << customer;
        // Each check fails and logs by itself without ending the call, and the customer setting 1
        // brings one check more.
        EXPECT_EQ(logMessages(), std::vector<std::string>(customer ? 6 : 5, " QuvCircuit.GetGlobErr :Subscript out of range"))
            << customer;
    }
}

}  // namespace
}  // namespace quv
