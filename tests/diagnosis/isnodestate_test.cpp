/*
 * Checks how IsNodeState reduces the twelve states of a node to one number: 0 when no state
 * counts, 1 when one does, 2 for an error and -1 when the evaluation fails. Each table row builds
 * a circuit from raw node records, sets mode, customer and start-up result on it, and passes
 * twelve flags that say which states count. The states are taken in order, so a later one can
 * overwrite the result of an earlier one. Nodes 1 and 2 also depend on each other's states, which
 * is why their rows give both records.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "circuit_fixture.h"
#include "diagnosis/quvcircuit.h"

namespace quv {
namespace {

constexpr uint8_t F = 0xFF;
// Record numbers start at 0 here while IsNodeState counts nodes from 1, so ready(2) is what gets
// evaluated as node 3.
constexpr DiagData ready(uint8_t nr) { return DiagData{nr, F, F, F, F, 0}; }
constexpr DiagData node(uint8_t nr, uint8_t A1, uint8_t A2, uint8_t B1, uint8_t B2, uint8_t type = 0)
{
    return DiagData{nr, A1, A2, B1, B2, type};
}

// A flag of -1 lets a state count and 0 hides it. State s sits at index s - 1, so hiding 2 clears
// flags[1]; the numbers must lie in 1 to 12 because operator[] does not check them.
std::array<int16_t, 12> flagsHiding(const std::vector<int>& hidden)
{
    std::array<int16_t, 12> flags;
    flags.fill(-1);
    for (int s : hidden) flags[static_cast<std::size_t>(s - 1)] = 0;
    return flags;
}

struct Case {
    const char* what;
    std::vector<DiagData> nodes;
    int16_t nodeNr;
    int16_t expected;
    std::vector<int> hidden = {};
    int16_t opMode = 0;
    int16_t customer = 0;
    int16_t initOk = 0;
};

class IsNodeStateTest : public test::CircuitTest {
protected:
    void check(const Case& c)
    {
        auto circuit = test::circuitWithNodes(c.nodes);
        // Makes type code 10 the selector, which the rows for state 5 need.
        circuit->iOpModeHDW = 10;
        circuit->iOPMode = c.opMode;
        circuit->setCustomerForTools(c.customer);
        circuit->iInitOk = c.initOk;
        const auto flags = flagsHiding(c.hidden);
        EXPECT_EQ(circuit->IsNodeState(c.nodeNr, flags), c.expected) << c.what;
    }
};

// States by the bytes of a node (with everything else set):
//   A1 0xBF: 2            A1 0xDF: 3            A1, B1, B2 0xEF: 4     A1 0xFB: 6
//   B1 0xFD: 7            A1 0xFE: 8            A1 = B1 0x7F, B2 0xEF: 1 only
//   B2 0xEF: 1 and 4 through the channel mismatch, which is also a channel error
TEST_F(IsNodeStateTest, StatesAssignInOrderAndTheLastAssignmentWins)
{
    // The combined rows, traced: 0x5F clears bits 7 and 5 of A1, so in operating mode 2 state 1
    // leaves 0 and state 3 then assigns 1. 0xCF clears bits 5 and 4, and there state 4 comes last
    // and puts the result back to 0. 0xF9 clears bits 2 and 1: hiding state 7 stops its own
    // assignment, but it still lets state 6 count for node 2.
    const Case cases[] = {
        {"everything set: 10 and 12 assign nothing", {ready(0), ready(1), ready(2)}, 3, 0},
        {"not-ready state", {ready(0), ready(1), node(2, 0xBF, F, F, F)}, 3, 1},
        {"hidden not-ready state", {ready(0), ready(1), node(2, 0xBF, F, F, F)}, 3, 0, {2}},
        {"channel error cannot be hidden", {ready(0), ready(1), node(2, F, F, F, 0xEF)}, 3, 2, {1, 4}},
        {"state 1", {ready(0), ready(1), node(2, 0x7F, F, 0x7F, 0xEF)}, 3, 1},
        {"state 1 in operating mode 2", {ready(0), ready(1), node(2, 0x7F, F, 0x7F, 0xEF)}, 3, 0, {}, 2},
        {"state 1 then 3 in operating mode 2", {ready(0), ready(1), node(2, 0x5F, F, 0x7F, 0xEF)}, 3, 1, {}, 2},
        {"states 3 and 4", {ready(0), ready(1), node(2, 0xCF, F, 0xEF, 0xEF)}, 3, 1},
        {"states 3 then 4 in operating mode 2", {ready(0), ready(1), node(2, 0xCF, F, 0xEF, 0xEF)}, 3, 0, {}, 2},
        {"state 4", {ready(0), ready(1), node(2, 0xEF, F, 0xEF, 0xEF)}, 3, 1},
        {"state 5 on the selector", {ready(0), ready(1), node(2, F, F, F, F, 10)}, 3, 1},
        {"state 8", {ready(0), ready(1), node(2, 0xFE, F, F, F)}, 3, 1},
        {"state 9", {ready(0), ready(1), node(2, F, F, F, 0xBF)}, 3, 1},
        // State 6 counts for node 2 only, and there only together with state 7 or 11.
        {"state 6, node 3", {ready(0), ready(1), node(2, 0xFB, F, F, F)}, 3, 0},
        {"state 6, node 2", {ready(0), node(1, 0xFB, F, F, F), ready(2)}, 2, 0},
        {"states 2 and 6, node 3", {ready(0), ready(1), node(2, 0xBB, F, F, F)}, 3, 1},
        {"states 2 then 6, node 2", {ready(0), node(1, 0xBB, F, F, F), ready(2)}, 2, 0},
        {"states 6 and hidden 7, node 2", {ready(0), node(1, 0xF9, F, F, F), ready(2)}, 2, 1, {7}},
        {"states 6 and hidden 7, node 3", {ready(0), ready(1), node(2, 0xF9, F, F, F)}, 3, 0, {7}},
        // State 11 (customer only) counts with state 6 or 7, and not on the selector.
        {"state 11", {ready(0), ready(1), node(2, F, 0x7F, F, F)}, 3, 0, {}, 0, 1},
        {"states 2 then 11", {ready(0), ready(1), node(2, 0xBF, 0x7F, F, F)}, 3, 0, {}, 0, 1},
        {"states 7 and 11", {ready(0), ready(1), node(2, F, 0x7F, 0xFD, F)}, 3, 1, {}, 0, 1},
        {"states 2, 5 and 11 on the selector", {ready(0), ready(1), node(2, 0xBF, 0x7F, F, F, 10)}, 3, 1, {}, 0, 1},
        {"state 11 for another customer", {ready(0), ready(1), node(2, F, 0x7F, F, F)}, 3, 0},
        // Channel errors count only while the start-up succeeded.
        {"mismatch after a failed start-up", {ready(0), ready(1), node(2, F, F, F, 0xEF)}, 3, 1, {}, 0, 0, 102},
    };
    for (const auto& c : cases) check(c);
}

// The excuse is not symmetric. Node 1 is excused by state 7, or by states 6 and 11 together, in
// node 2; node 2 is excused by state 1 or state 8 in node 1.
TEST_F(IsNodeStateTest, Nodes1And2ExcuseEachOthersState4)
{
    // B2 has to lose bit 4 along with A1 and B1: with only bit 7 left on both channels, a set bit
    // 4 in B2 would be a channel mismatch and the row would no longer test state 4 alone.
    const DiagData state4_1 = node(0, 0xEF, F, 0xEF, 0xEF);
    const DiagData state4_2 = node(1, 0xEF, F, 0xEF, 0xEF);
    const Case cases[] = {
        {"node 1, partner ready", {state4_1, ready(1)}, 1, 1},
        {"node 1, partner in state 7", {state4_1, node(1, F, F, 0xFD, F)}, 1, 0},
        {"node 1, partner in states 6 and 11", {state4_1, node(1, 0xFB, 0x7F, F, F)}, 1, 0, {}, 0, 1},
        {"node 1, partner in state 6 only", {state4_1, node(1, 0xFB, F, F, F)}, 1, 1, {}, 0, 1},
        {"node 1, partner in state 6, other customer", {state4_1, node(1, 0xFB, 0x7F, F, F)}, 1, 1},
        {"node 2, partner ready", {ready(0), state4_2}, 2, 1},
        {"node 2, partner in state 1", {node(0, 0x7F, F, 0x7F, 0xEF), state4_2}, 2, 0},
        {"node 2, partner in state 8", {node(0, 0xFE, F, F, F), state4_2}, 2, 0},
        {"node 2, partner in state 7", {node(0, F, F, 0xFD, F), state4_2}, 2, 1},
        {"node 3 has no partner", {ready(0), node(1, F, F, 0xFD, F), node(2, 0xEF, F, 0xEF, 0xEF)}, 3, 1},
        // A missing partner reads as zero bytes, whose state 7 excuses node 1.
        {"node 1 alone", {state4_1}, 1, 0},
        {"partner state does not count for other states", {node(0, 0xBF, F, F, F), node(1, F, F, 0xFD, F)}, 1, 1},
    };
    for (const auto& c : cases) check(c);
}

// Ready nodes give 0 by themselves, so a 2 can only come from the protocol record. The code alone
// is not enough, while a bit in information byte 4 counts even with code 0.
TEST_F(IsNodeStateTest, ErrorProtocolMakesEveryNodeAnError)
{
    struct ProtocolCase {
        const char* what;
        ErrProtRecord prot;
        int16_t expected[3];
    };
    const ProtocolCase cases[] = {
        {"no protocol", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
        {"code 3, communication bit", {3, 0x01, 0, 0, 0, 0, 0}, {2, 2, 2}},
        {"code 3, information byte 2", {3, 0, 0x08, 0, 0, 0, 0}, {2, 2, 2}},
        {"code only", {3, 0, 0, 0, 0, 0, 0}, {0, 0, 0}},
        {"information byte 4", {0, 0, 0, 0, 0x02, 0, 0}, {2, 2, 2}},
        {"byte 6 is not read", {0, 0, 0, 0, 0, 0, 0xFF}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        QuvGlobal().ErrProt = c.prot;
        auto circuit = test::circuitWithNodes({ready(0), ready(1), ready(2)});
        circuit->iOpModeHDW = 10;
        const auto flags = flagsHiding({});
        for (int16_t nr = 1; nr <= 3; ++nr)
            EXPECT_EQ(circuit->IsNodeState(nr, flags), c.expected[nr - 1]) << c.what << ", node " << nr;
    }
}

TEST_F(IsNodeStateTest, FailureGivesMinusOne)
{
    auto circuit = test::circuitWithNodes({ready(0), ready(1), ready(2)});
    circuit->iOpModeHDW = 10;
    // One flag short of the twelve states, which is refused with -1, as is an empty set of flags.
    const std::array<int16_t, 11> shortFlags{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(circuit->IsNodeState(3, shortFlags), -1);
    EXPECT_EQ(circuit->IsNodeState(3, StateFlags{}), -1);

    // A missing node reads as zero bytes: not ready, or a failure once state 11 needs its type.
    const auto flags = flagsHiding({});
    // Zero bytes have neither bit 7 nor bit 4 on either channel, which is no mismatch, so the
    // result is 1 and not 2.
    EXPECT_EQ(circuit->IsNodeState(5, flags), 1);
    circuit->setCustomerForTools(1);
    EXPECT_EQ(circuit->IsNodeState(5, flags), -1);
}

// Node 1 asks its partner, node 2: in a circuit of one node the partner's bytes read as zero and
// are logged one by one, as any missing node's are.
TEST_F(IsNodeStateTest, OneNodeCircuitLogsTheMissingPartnerAtEachEvaluation)
{
    auto circuit = test::circuitWithNodes({ready(0)});
    circuit->iOpModeHDW = 10;
    logOn();
    inst.createLogFile();
    const auto flags = flagsHiding({});
    EXPECT_EQ(circuit->IsNodeState(1, flags), 0);
    EXPECT_EQ(circuit->IsNodeState(1, flags), 0);
    // Two evaluations with five reads each, four state bytes and the type, give ten entries. The
    // partner is read even though node 1 has no state 4 to excuse, and nothing is remembered
    // between the calls.
    EXPECT_EQ(logMessages(), std::vector<std::string>(10, "Quvcirciut.GetNodeStates: Subscript out of range"));
}

}  // namespace
}  // namespace quv
