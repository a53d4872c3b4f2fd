#pragma once
// A running display in simulation with node elements loaded by the test itself (the layout is
// not part of these tests), and readers for the detail grid and the lamps.
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/quvcircuit.h"
#include "shell/shell_fixture.h"

namespace quv::test {

class ViewsTest : public ShellTest {
protected:
    // Texts as "T(key)", but help texts that do not repeat their key (a help text that does
    // counts as missing).
    ViewsTest()
    {
        for (int s = 1; s <= 12; ++s) lang->texts["QuvDiagHelp" + std::to_string(s)] = "Help " + std::to_string(s);
        lang->texts["QuvDiagHelp11a"] = "Help 11a";
        setLanguageLibrary(lang);
    }
    std::shared_ptr<TableLanguage> lang = std::make_shared<TableLanguage>();

    // nodes ready nodes; element i is labelled "Node i" and shows every state.
    void running(int nodes)
    {
        simulationFile(nodes);
        make().InitQuv(true);
        host.events.clear();
        for (int16_t i = 1; i <= nodes; ++i) {
            // Laid out by the start-up; labelled and showing every state here.
            auto& elements = display->form().QuvDiagNode;
            auto& n = elements.Exists(i) ? elements(i) : elements.Load(i);
            n.setSLABEL1("Node " + std::to_string(i));
            n.setiNodeEntry("");
        }
    }
    QuvCircuit& model() { return *display->circuit(); }
    control::DisplayForm& form() { return display->form(); }
    form::Grid& grid() { return display->form().grdGlobal; }
    void setNode(int16_t nr, DiagData d)
    {
        d.NodeNo = static_cast<uint8_t>(nr - 1);
        model().cNodes(nr).lDiagData = d;
    }

    // Rows 1 ... of the grid: column 0 and, when there is one, column 1.
    std::vector<std::pair<std::string, std::string>> rows()
    {
        std::vector<std::pair<std::string, std::string>> r;
        for (int32_t i = 1; i < grid().Rows(); ++i)
            r.emplace_back(grid().TextMatrix(i, 0), grid().Cols() > 1 ? grid().TextMatrix(i, 1) : std::string());
        return r;
    }
    std::vector<std::string> column(int32_t c)
    {
        std::vector<std::string> r;
        for (int32_t i = 1; i < grid().Rows(); ++i) r.push_back(grid().TextMatrix(i, c));
        return r;
    }
    // The lamps 1 to 12: lit (visible) or dark.
    std::vector<bool> lamps()
    {
        std::vector<bool> l;
        for (int16_t i = 1; i <= 12; ++i) l.push_back(display->form().shpErrLed(i).Visible());
        return l;
    }
    std::vector<std::string> labels()
    {
        return {form().lblCaption.Caption(), form().lblState.Caption(), form().lblComment.Caption()};
    }
};

inline std::string T(const std::string& key) { return "T(" + key + ")"; }

// A node with every input set (ready) and node-type code 1.
constexpr DiagData kReady{0, 0xFF, 0xFF, 0xFF, 0xFF, 1};

}  // namespace quv::test
