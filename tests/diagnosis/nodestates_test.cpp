/*
 * Pins down how the raw bytes of a node become its twelve states, from the comparison of the two
 * channels up to the full state table. Each row starts from bytes with every bit set, changes one
 * or two of them, and lists the states that must then be true, so an unexpected extra state fails
 * as surely as a missing one. The selector, the customer and the hardware type are set on the
 * circuit before the states are computed, since they decide whether states 5 and 11 can appear at
 * all. A node that does not exist follows the same path with zero bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit_fixture.h"
#include "diagnosis/nodestates.h"
#include "diagnosis/quvcircuit.h"

namespace quv {
namespace {

TEST(ChannelMismatch, EveryCombinationOfBits7And4)
{
    struct Case {
        uint8_t A1, B1, B2;
        bool mismatch;
    };
    // Only the bits in 0x90 matter. 0x6F has both of them clear, so A1 = B1 = 0x6F never
    // mismatches, whereas A1 = B1 = 0xFF has both set and then 0xEF in B2, which lacks bit 4, is a
    // mismatch.
    const Case cases[] = {
        // The channels disagree: always a mismatch, whatever B2 says.
        {0x90, 0x80, 0x10, true}, {0x90, 0x10, 0x00, true}, {0x00, 0x80, 0x10, true}, {0x10, 0x00, 0x00, true},
        // Both bits on both channels: B2 must carry bit 4.
        {0x90, 0x90, 0x10, false}, {0x90, 0x90, 0x00, true},
        // One of the bits on both channels: B2 must not carry bit 4.
        {0x10, 0x10, 0x00, false}, {0x10, 0x10, 0x10, true}, {0x80, 0x80, 0x00, false}, {0x80, 0x80, 0x10, true},
        // Neither bit: never a mismatch.
        {0x00, 0x00, 0x00, false}, {0x00, 0x00, 0x10, false},
        // Other bits do not matter.
        {0x6F, 0x6F, 0xEF, false}, {0xFF, 0xFF, 0xEF, true}, {0xFF, 0xFF, 0xFF, false},
    };
    // The bytes are cast to int for the message because a uint8_t would be streamed as a
    // character, not as a number.
    for (const auto& c : cases)
        EXPECT_EQ(IsChannelMismatch(c.A1, c.B1, c.B2), c.mismatch)
            << std::hex << "A1=" << int(c.A1) << " B1=" << int(c.B1) << " B2=" << int(c.B2);
}

class NodeStates : public test::CircuitTest {};

TEST_F(NodeStates, StateNamesInOrder)
{
    // The names are read by position, so the comparison covers their order and number as well as
    // the texts.
    const auto names = GetStateNames();
    const std::vector<std::string> expected = {
        "T(QuvDiagState)",     "T(QuvDiagSafetySwPs)",  "T(QuvDiagDrives)",     "T(QuvDiagQInput)",
        "T(QuvDiagSafetySW)",  "T(QuvDiagOPMode)",      "T(QuvDiagUSRProt)",    "T(QuvDiagEStopX)",
        "T(QuvDiagEStopL)",    "T(QuvDiagRHelpCont)",   "T(QuvDiagDrivesActiv)", "T(QuvDiagE2Connect)",
        "T(QuvDiagDrivesOn)",
    };
    std::vector<std::string> got;
    for (const auto& e : names) got.push_back(e.value);
    EXPECT_EQ(got, expected);
}

// Bytes with one thing changed from "everything set" and the states that are then true.
TEST_F(NodeStates, EveryRowOfTheStateTable)
{
    struct Case {
        const char* what;
        uint8_t A1, A2, B1, B2, type;
        int16_t customer, opModeHDW;
        std::vector<int> trueStates;
    };
    constexpr uint8_t F = 0xFF;
    // States 10 and 12 are true when their bit is set, in B1 and A2 respectively, so they belong
    // to the baseline and vanish when that bit is cleared. State 5 needs the selector, whose low
    // four type bits equal the hardware type: 0xFA matches 10, but 0x1A also ends in 10 and does
    // not match 15.
    const Case cases[] = {
        {"everything set", F, F, F, F, 0, 0, 10, {10, 12}},
        {"all bytes 0", 0, 0, 0, 0, 0, 0, 10, {1, 2, 3, 4, 6, 7, 8, 9}},
        // 1: bit 7 missing on both channels, B2 without bit 4 so the channels match
        {"1: bit 7 of A1 and B1 clear", 0x7F, F, 0x7F, 0xEF, 0, 0, 10, {1, 10, 12}},
        {"1 and 4: bit 7 on one channel only", 0x7F, F, F, F, 0, 0, 10, {1, 4, 10, 12}},
        {"1 and 4: mismatch through B2", F, F, F, 0xEF, 0, 0, 10, {1, 4, 10, 12}},
        {"2: bit 6 of A1 clear", 0xBF, F, F, F, 0, 0, 10, {2, 10, 12}},
        {"3: bit 5 of A1 clear", 0xDF, F, F, F, 0, 0, 10, {3, 10, 12}},
        {"3: bit 5 of B1 clear", F, F, 0xDF, F, 0, 0, 10, {3, 10, 12}},
        {"4: bit 4 of A1 and B1 clear", 0xEF, F, 0xEF, 0xEF, 0, 0, 10, {4, 10, 12}},
        {"5: selector, bit 3 on both", F, F, F, F, 10, 0, 10, {5, 10, 12}},
        {"5: selector, bit 3 on neither", 0xF7, F, 0xF7, F, 10, 0, 10, {5, 10, 12}},
        {"5: selector, bit 3 on B1 only", 0xF7, F, F, F, 10, 0, 10, {10, 12}},
        {"5: selector, bit 3 on A1 only", F, F, 0xF7, F, 10, 0, 10, {10, 12}},
        {"5: not the selector", F, F, F, F, 0x1A, 0, 15, {10, 12}},
        {"5: type code is the low four bits", F, F, F, F, 0xFA, 0, 10, {5, 10, 12}},
        {"6: bit 2 of B2 clear", F, F, F, 0xFB, 0, 0, 10, {6, 10, 12}},
        {"6: bit 2 of A1 clear", 0xFB, F, F, F, 0, 0, 10, {6, 10, 12}},
        {"7: bit 1 of B1 clear", F, F, 0xFD, F, 0, 0, 10, {7, 10, 12}},
        {"8: bit 0 of A1 clear", 0xFE, F, F, F, 0, 0, 10, {8, 10, 12}},
        {"9: bit 6 of B2 clear", F, F, F, 0xBF, 0, 0, 10, {9, 10, 12}},
        {"9 and not 10: bit 6 of B1 clear", F, F, 0xBF, F, 0, 0, 10, {9, 12}},
        {"11: customer, bit 7 of A2 clear", F, 0x7F, F, F, 0, 1, 10, {10, 11, 12}},
        {"11: customer, bit 7 of B2 clear", F, F, F, 0x7F, 0, 1, 10, {10, 11, 12}},
        {"11: other customer, bit 7 of A2 clear", F, 0x7F, F, F, 0, 0, 10, {10, 12}},
        {"11: customer, everything set", F, F, F, F, 0, 1, 10, {10, 12}},
        {"12: bit 0 of A2 clear", F, 0xFE, F, F, 0, 0, 10, {10}},
        {"12: customer, bit 0 of A2 clear", F, 0xFE, F, F, 0, 1, 10, {10}},
    };
    for (const auto& c : cases) {
        auto circuit = test::circuitWithNodes({DiagData{1, c.A1, c.A2, c.B1, c.B2, c.type}});
        circuit->setCustomerForTools(c.customer);
        circuit->iOpModeHDW = c.opModeHDW;
        const auto states = circuit->GetNodeStates(1);
        // Stops the row here if the count is wrong, before the loop below reads positions 1 to 12.
        ASSERT_EQ(states.Count(), 12) << c.what;
        std::vector<int> trueStates;
        for (int i = 1; i <= 12; ++i)
            if (states(i)) trueStates.push_back(i);
        EXPECT_EQ(trueStates, c.trueStates) << c.what;
    }
}

TEST_F(NodeStates, RuleOfState5ClearsStates1And4OnTheSelector)
{
    struct Case {
        const char* what;
        uint8_t A1, B1;
        uint8_t type;
        std::vector<int> trueStates;
    };
    // A1 without bit 4 and the two channels differing on bit 7/4 would make states 1 and 4 true.
    const Case cases[] = {
        {"selector, bit 3 on A1 only, bit 4 of A1 clear", 0xEF, 0xF7, 10, {10, 12}},
        {"not the selector", 0xEF, 0xF7, 3, {1, 4, 10, 12}},
        {"selector, bit 3 on B1 only", 0xE7, 0xFF, 10, {1, 4, 10, 12}},
        {"selector, bit 4 of A1 set", 0xFF, 0xE7, 10, {1, 4, 10, 12}},
    };
    for (const auto& c : cases) {
        auto circuit = test::circuitWithNodes({DiagData{1, c.A1, 0xFF, c.B1, 0xFF, c.type}});
        circuit->iOpModeHDW = 10;
        const auto states = circuit->GetNodeStates(1);
        std::vector<int> trueStates;
        for (int i = 1; i <= 12; ++i)
            if (states(i)) trueStates.push_back(i);
        EXPECT_EQ(trueStates, c.trueStates) << c.what;
    }
}

TEST_F(NodeStates, MissingNodeIsLoggedByteByByteAndReadAsZero)
{
    logOn();
    auto circuit = test::circuitWithNodes({DiagData{1, 0xFF, 0xFF, 0xFF, 0xFF, 0}});
    circuit->iOpModeHDW = 10;
    inst.createLogFile();
    const auto states = circuit->GetNodeStates(2);
    std::vector<int> trueStates;
    for (int i = 1; i <= 12; ++i)
        if (states(i)) trueStates.push_back(i);
    EXPECT_EQ(trueStates, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9}));
    // One entry for each of A1, A2, B1, B2 and the type. The failed reads do not end the
    // evaluation, so the states above are those of a node with zero bytes.
    EXPECT_EQ(logMessages(), std::vector<std::string>(5, "Quvcirciut.GetNodeStates: Subscript out of range"));
}

}  // namespace
}  // namespace quv
