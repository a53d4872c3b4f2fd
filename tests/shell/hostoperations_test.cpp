// Each of the fourteen host operations of the pieces reaches its own piece and no other, with
// the host's arguments, hands its result back and passes the piece's failures on. The pieces are
// watched through the seams of the display; where a piece replaces its seam, its case here
// watches the piece instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "shell_fixture.h"

namespace quv {
namespace {

class HostOperations : public test::ShellTest {
protected:
    // Replaces every seam with a recorder that notes its name (and its arguments), throws when
    // throwing is set, and answers the layouts and EditNode with answer.
    void recordEverySeam()
    {
        auto& s = display->seams();
        const auto note = [this](std::string call) {
            calls.push_back(call);
            if (throwing) throw Failure(errInvalidCall, "piece of " + call);
        };
        s.ReadConfDat = [note](QuvCircuit&) { note("ReadConfDat"); };
        s.SetCircuit = [this, note] { note("SetCircuit"); return answer; };
        s.SetCircuitCompact = [this, note] { note("SetCircuitCompact"); return answer; };
        s.SetNodeConfig = [this, note](int16_t nr) { note("SetNodeConfig " + std::to_string(nr)); return answer; };
        s.MarkNode = [note](int16_t nr) { note("MarkNode " + std::to_string(nr)); };
        s.NewRobot = [note](elements::QuvDiagNode&, std::string& robot) { note("NewRobot " + robot); };
        s.SetNext = [note] { note("SetNext"); };
        s.SetPrevious = [note] { note("SetPrevious"); };
        s.SetTop = [note] { note("SetTop"); };
        s.SetBottom = [note] { note("SetBottom"); };
        s.Zoom = [note] { note("Zoom"); };
        s.UnZoom = [note] { note("UnZoom"); };
        s.ShowConf = [note](std::string& grid) { note("ShowConf " + grid); grid = "seen"; };
        s.SaveConf = [note] { note("SaveConf"); };
        s.ChangeNode = [note](int16_t& change) { note("ChangeNode " + std::to_string(change)); change = 0; };
        s.EditNode = [this, note] { note("EditNode"); return answer; };
    }

    struct Operation {
        const char* name;
        // Calls the host operation; returns its answer (false for the operations without one).
        std::function<bool(shell::QuvDiagDisplay&)> call;
        const char* reaches;
        bool answers;  // whether the piece's answer (answer true) comes back through call
    };
    static std::vector<Operation> operations()
    {
        return {
            {"SetCircuit", [](shell::QuvDiagDisplay& d) { return d.SetCircuit(); }, "SetCircuit", true},
            {"SetNodeConfig", [](shell::QuvDiagDisplay& d) { return d.SetNodeConfig(3); }, "SetNodeConfig 3", true},
            {"SetNext", [](shell::QuvDiagDisplay& d) { d.SetNext(); return false; }, "SetNext", false},
            {"SetPrevious", [](shell::QuvDiagDisplay& d) { d.SetPrevious(); return false; }, "SetPrevious", false},
            {"SetTop", [](shell::QuvDiagDisplay& d) { d.SetTop(); return false; }, "SetTop", false},
            {"SetBottom", [](shell::QuvDiagDisplay& d) { d.SetBottom(); return false; }, "SetBottom", false},
            {"Zoom", [](shell::QuvDiagDisplay& d) { d.Zoom(); return false; }, "Zoom", false},
            {"UnZoom", [](shell::QuvDiagDisplay& d) { d.UnZoom(); return false; }, "UnZoom", false},
            {"ShowConf", [](shell::QuvDiagDisplay& d) { d.ShowConf(); return false; }, "ShowConf Nothing", false},
            {"ShowConf(grid)",
             [](shell::QuvDiagDisplay& d) {
                 std::string grid = "CHANGETAB";
                 d.ShowConf(grid);
                 return grid == "seen";  // the piece's answer reaches the host
             },
             "ShowConf CHANGETAB", true},
            {"SaveConf", [](shell::QuvDiagDisplay& d) { d.SaveConf(); return false; }, "SaveConf", false},
            {"ChangeNode",
             [](shell::QuvDiagDisplay& d) {
                 int16_t change = -1;
                 d.ChangeNode(change);
                 return change == 0;
             },
             "ChangeNode -1", true},
            {"EditNode", [](shell::QuvDiagDisplay& d) { return d.EditNode(); }, "EditNode", true},
        };
    }

    std::vector<std::string> calls;
    bool throwing = false;
    bool answer = true;
};

TEST_F(HostOperations, EachReachesItsOwnPieceOnlyAndAnswersWithIt)
{
    make();
    recordEverySeam();
    const auto ops = operations();
    for (const auto& op : ops) {
        calls.clear();
        const bool answered = op.call(*display);
        EXPECT_EQ(calls, std::vector<std::string>{op.reaches}) << op.name;
        EXPECT_EQ(answered, op.answers) << op.name << ": the piece's answer";
    }
    // The layouts and EditNode answer what their piece answers, false as well as true.
    answer = false;
    EXPECT_FALSE(display->SetCircuit());
    EXPECT_FALSE(display->SetNodeConfig(1));
    EXPECT_FALSE(display->EditNode());
    EXPECT_TRUE(host.events.empty()) << "a host operation raises no event of its own here";
}

TEST_F(HostOperations, EachPassesTheFailureOfItsPieceOn)
{
    make();
    recordEverySeam();
    throwing = true;
    for (const auto& op : operations()) {
        calls.clear();
        EXPECT_TRUE(test::failsWith([&] { op.call(*display); }, errInvalidCall, "piece of " + std::string(op.reaches)))
            << op.name;
        EXPECT_EQ(calls, std::vector<std::string>{op.reaches}) << op.name;
    }
}

}  // namespace
}  // namespace quv
