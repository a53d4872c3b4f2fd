// The state of a read as published, filled from a simulated cell's model: what the host passes
// for display states and labels wins; without it every input counts and the labels come from
// the configuration, translated.
#include "common/quvtest.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/diagnosis_fixture.h"
#include "diagnosis/quvcircuit.h"
#include "mqtt/circuitstateof.h"
#include "support/basic.h"

namespace quv::mqtt {
namespace {

using namespace std::chrono_literals;

// SetUp leaves one finished simulated read in the members, so each test only has to turn the same
// circuit, outcome and liveness verdict into a CircuitState.
class CircuitStateOfTest : public quv::test::DiagnosisTest {
protected:
    void SetUp() override
    {
        quv::test::writeCompleteConfiguration(inst);
        // A row of four values, one row of six per node and a closing row of six: 4 + 2 * 6 + 6 =
        // 22 numbers, the length of the flat image expected below.
        inst.writeFile("C:\\DOV\\util\\data.dat",
                       "Two nodes\r\nNodes=2\r\n0,0,0,0\r\n0,255,1,247,255,15\r\n1,191,0,247,255,10\r\n0,0,0,0,0,0\r\n");
        QuvGlobal().bSimData = true;
        circuit = std::make_unique<QuvCircuit>();
        circuit->SetDataType(true);
        Collection<QuvNode> records;
        rc = circuit->DiagRead(records);
        // DiagRead fills the caller's collection, so the records are put into the model by hand
        // before anything is derived from it.
        circuit->cNodes = records;
        circuit->ReadConfDat();
        outcome = circuit->readOutcome(rc);
        outcome.at = std::chrono::steady_clock::now();
        outcome.wallTime = std::chrono::system_clock::time_point(1798246923045ms);
        // Start, last good read and judgement share one instant. The read is therefore zero
        // seconds old and the verdict does not depend on how long the test runs.
        shell::LiveHistory h;
        h.startedAt = outcome.at;
        h.lastGoodRead = outcome.at;
        live = shell::judgeLiveness(outcome, h, outcome.at);
    }

    std::unique_ptr<QuvCircuit> circuit;
    int16_t rc = 0;
    PollOutcome outcome;
    shell::LiveState live;
};

TEST_F(CircuitStateOfTest, WithoutTheHostEveryInputCountsAndTheLabelsComeFromTheConfiguration)
{
    ASSERT_EQ(rc, DiagClass::kChanged);
    const CircuitState s = circuitStateOf(*circuit, outcome, live);
    EXPECT_EQ(s.readAt, outcome.wallTime);
    EXPECT_EQ(s.outcome, PollOutcomeClass::ReadChanged);
    EXPECT_EQ(s.outcomeReason, "read, changed");
    EXPECT_TRUE(s.live);
    EXPECT_TRUE(s.notLiveReason.empty());
    ASSERT_EQ(s.nodes.size(), 2u);
    // The expected display state is asked of the model with all inputs counting, which is what
    // circuitStateOf must assume when the host passes no callback.
    std::array<int16_t, kInputStateCount> counting;
    counting.fill(vbTrue);
    for (int16_t nr = 1; nr <= 2; ++nr) {
        const NodeState& n = s.nodes[static_cast<std::size_t>(nr - 1)];
        EXPECT_EQ(n.number, nr);
        EXPECT_EQ(n.displayState, circuit->IsNodeState(nr, counting));
    }
    EXPECT_EQ(s.nodes[0].typeName, "TPX");
    // The test language echoes a key as T(key), so the wrapper shows that the label went through
    // translation.
    EXPECT_EQ(s.nodes[0].labels, (std::array<std::string, 2>{"T(Teach pendant)", "T(TPX)"}));
    EXPECT_EQ(s.errorProtocol.size(), 7u);
    EXPECT_EQ(s.image, (std::vector<int32_t>{0, 0, 0, 0, 0, 255, 1, 247, 255, 15, 1, 191, 0, 247, 255, 10, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CircuitStateOfTest, TheHostsDisplayStatesAndLabelsAreTaken)
{
    // The callbacks get node numbers from 1, while the vector starts at 0: node 2 answers 2 and
    // lands in nodes[1].
    const CircuitState s = circuitStateOf(
        *circuit, outcome, live, [](int16_t nr) { return static_cast<int16_t>(nr == 2 ? 2 : 0); },
        [](int16_t nr) { return std::array<std::string, 2>{"Tile " + std::to_string(nr), "second"}; });
    ASSERT_EQ(s.nodes.size(), 2u);
    EXPECT_EQ(s.nodes[0].displayState, 0);
    EXPECT_EQ(s.nodes[1].displayState, 2);
    EXPECT_EQ(s.nodes[1].labels, (std::array<std::string, 2>{"Tile 2", "second"}));
}

}  // namespace
}  // namespace quv::mqtt
