// Each of the fourteen host operations reaches its own piece: on a started circuit of eight
// nodes (compact layout, grid rows 1 2 3 / 6 5 4 / 7 8), each leaves the mark of that piece and
// no other. Before any start each either passes its piece's failure on to the host or, where
// its piece swallows failures, returns quietly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "control/viewtype.h"
#include "shell_fixture.h"

namespace quv {
namespace {

class HostOperations : public test::ShellTest {
protected:
    void start()
    {
        simulationFile(8);
        make();
        display->InitQuv(true);
        host.events.clear();
    }

    // What the pieces show: the mark, the view, the size mode of node 1, the configuration
    // tree's entry count and selection, the label of node 3 (the test's language writes the
    // translation of an empty label as "T()").
    std::string picture() const
    {
        const auto& f = display->form();
        const auto& tree = f.trvConfQuv;
        return "marked " + std::to_string(display->circuit()->iMarkedNode) + ", view " + std::to_string(display->iViewType()) +
               ", size " + std::to_string(f.QuvDiagNode(1).iSize()) + ", tree " + std::to_string(tree.Count()) + "/" +
               std::to_string(tree.SelectedItem()) + ", label3 '" + f.QuvDiagNode(3).SLABEL1() + "'";
    }

public:
    shell::QuvDiagDisplay& control() { return *display; }

protected:

    struct Operation {
        const char* name;
        std::function<void(HostOperations&)> prepare;  // before the call, not part of the check
        std::function<std::string(shell::QuvDiagDisplay&)> call;
        std::string picture;  // after the call
        std::vector<std::string> events;
    };
};

TEST_F(HostOperations, EachReachesItsOwnPiece)
{
    const auto none = [](HostOperations&) {};
    const std::vector<Operation> ops = {
        {"SetCircuit", none, [](auto& d) { return std::to_string(d.SetCircuit()); },
         // Laid out already: the layout's failure path.
         "marked 1, view 0, size 0, tree 0/0, label3 'T()'", {"QuvDiagError"}},
        {"SetNodeConfig", [](HostOperations& t) { t.control().form().QuvDiagNode(3).setSLABEL1("edited"); },
         // The configured label, untranslated (the layout translates it).
         [](auto& d) { return std::to_string(d.SetNodeConfig(3)); }, "marked 1, view 0, size 0, tree 0/0, label3 ''", {}},
        {"SetNext", none, [](auto& d) { d.SetNext(); return std::string(); }, "marked 2, view 0, size 0, tree 0/0, label3 'T()'", {}},
        {"SetPrevious", none, [](auto& d) { d.SetPrevious(); return std::string(); },
         "marked 8, view 0, size 0, tree 0/0, label3 'T()'", {}},
        {"SetTop", [](HostOperations& t) { t.control().SetBottom(); }, [](auto& d) { d.SetTop(); return std::string(); },
         "marked 1, view 0, size 0, tree 0/0, label3 'T()'", {}},
        {"SetBottom", none, [](auto& d) { d.SetBottom(); return std::string(); },
         "marked 6, view 0, size 0, tree 0/0, label3 'T()'", {}},
        {"Zoom", none, [](auto& d) { d.Zoom(); return std::string(); }, "marked 1, view 0, size 1, tree 0/0, label3 'T()'", {}},
        {"UnZoom", [](HostOperations& t) { t.control().Zoom(); }, [](auto& d) { d.UnZoom(); return std::string(); },
         "marked 1, view 0, size 0, tree 0/0, label3 'T()'", {}},
        {"ShowState", none, [](auto& d) { d.ShowState(); return std::string(); },
         "marked 1, view 2, size 0, tree 0/0, label3 'T()'", {"StateView"}},
        {"ShowErr", none, [](auto& d) { d.ShowErr(); return std::string(); }, "marked 1, view 3, size 0, tree 0/0, label3 'T()'",
         {"ErrView"}},
    };
    for (const auto& op : ops) {
        start();
        op.prepare(*this);
        host.events.clear();
        const std::string answer = op.call(*display);
        EXPECT_EQ(picture(), op.picture) << op.name;
        EXPECT_EQ(host.events, op.events) << op.name;
        if (std::string(op.name) == "SetCircuit" || std::string(op.name) == "SetNodeConfig") {
            EXPECT_EQ(answer, "0") << op.name << " answers false";
        }
    }
}

TEST_F(HostOperations, BeforeAnyStartEachPassesItsPiecesFailureOnOrReturnsQuietly)
{
    struct Case {
        const char* name;
        std::function<void(shell::QuvDiagDisplay&)> call;
        int32_t failure;  // 0: returns without a failure
    };
    const Case cases[] = {
        {"SetCircuit", [](auto& d) { d.SetCircuit(); }, 0},  // its own failure path
        {"SetNodeConfig", [](auto& d) { d.SetNodeConfig(1); }, errObjectNotSet},
        {"SetNext", [](auto& d) { d.SetNext(); }, 0},  // stops silently
        {"SetPrevious", [](auto& d) { d.SetPrevious(); }, errObjectNotSet},
        {"SetTop", [](auto& d) { d.SetTop(); }, errObjectNotSet},
        {"SetBottom", [](auto& d) { d.SetBottom(); }, errObjectNotSet},
        {"ShowState", [](auto& d) { d.ShowState(); }, errObjectNotSet},
        {"ShowErr", [](auto& d) { d.ShowErr(); }, 0},  // logs and goes on
    };
    for (const auto& c : cases) {
        make();
        EXPECT_EQ(test::failureOf([&] { c.call(*display); }), c.failure) << c.name;
    }
}

}  // namespace
}  // namespace quv
