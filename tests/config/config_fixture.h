#pragma once
// A configuration view on a display context of its own, over a model with chosen node types in
// a temporary installation, with a host and an error channel that record what reaches them.
#include <memory>
#include <string>
#include <vector>

#include "config/configview.h"
#include "control/displaycontext.h"
#include "control/displaylistener.h"
#include "diagnosis/circuit_fixture.h"
#include "elements/iconloader.h"
#include "form/manualuiloop.h"

namespace quv::test {

class ConfigTest : public DiagnosisTest, private control::ErrorChannel, private control::DisplayListener {
protected:
    static constexpr const char* kIni = "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI";

    ConfigTest()
    {
        ctx.errorChannel = this;
        ctx.listener = this;
    }

    // A model whose nodes have these type codes (the low four bits of ModType).
    void nodes(const std::vector<uint8_t>& types)
    {
        std::vector<DiagData> d;
        for (std::size_t i = 0; i < types.size(); ++i) d.push_back({static_cast<uint8_t>(i + 1), 0, 0, 0, 0, types[i]});
        ctx.c_QuvCircuit = circuitWithNodes(d);
        ctx.c_QuvCircuit->setListener(&modelReports);
    }
    void file(const std::string& text) { inst.writeFile(kIni, text); }
    std::string fileText() const { return inst.readFile(kIni); }
    QuvCircuit& model() { return *ctx.c_QuvCircuit; }
    form::Tree& tree() { return ctx.form.trvConfQuv; }

    // Reads the configuration and opens the view.
    void open()
    {
        model().ReadConfDat();
        view.ShowConf("Nothing");
    }
    // The tree's keys in order.
    std::vector<std::string> keys()
    {
        std::vector<std::string> k;
        for (int32_t i = 1; i <= tree().Count(); ++i) k.push_back(tree().entry(i).Key);
        return k;
    }
    // Keys of the children of key.
    std::vector<std::string> children(const std::string& key)
    {
        std::vector<std::string> k;
        const int32_t p = tree().indexOf(key);
        for (int32_t c = tree().firstChild(p); c != 0; c = tree().nextSibling(c)) k.push_back(tree().entry(c).Key);
        return k;
    }
    const form::TreeEntry& entry(const std::string& key) { return tree().entry(tree().indexOf(key)); }
    void select(const std::string& key) { tree().setSelectedItem(tree().indexOf(key)); }
    std::string selectedKey() { return tree().SelectedItem() == 0 ? "" : tree().entry(tree().SelectedItem()).Key; }
    // Edits the entry's label as the operator does: select, Enter, type, end.
    void edit(const std::string& key, const std::string& text)
    {
        select(key);
        if (!tree().StartLabelEdit()) ADD_FAILURE() << "no edit of " << key;
        tree().EndLabelEdit(text);
    }

    class NoIcons : public elements::IconLoader {
    public:
        bool load(const std::string&) override { return false; }
    };

    form::ManualUiLoop loop;
    NoIcons icons;
    control::DisplayContext ctx{loop, icons};
    config::ConfigView view{ctx};
    RecordingListener modelReports;
    std::vector<Event> sentErrors;       // (Index, ErrNr) of the node-error path
    std::vector<std::string> hostEvents;
    bool timerOnAtConfView = true;

private:
    void c_QuvCircuit_QuvClassError(int16_t&, int16_t&) override {}
    void QuvDiagNode_SendError(int16_t& Index, int16_t& ErrNr) override { sentErrors.emplace_back(Index, ErrNr); }
    void ConfView() override
    {
        hostEvents.push_back("ConfView");
        timerOnAtConfView = ctx.form.Timer1.Enabled();
    }
    void StateView() override {}
    void ErrView() override {}
    void QuvDiagError() override {}
    void CloseView(int16_t&) override {}
};

// A complete configuration: the global section, the sections of the given node types (code,
// ICON value) and robot names for the keys given.
inline std::string configuration(const std::vector<std::pair<std::string, std::string>>& types,
                                 const std::vector<int>& robots, const std::string& errColor = "2")
{
    std::string s = "[GLOBAL]\nOKCOLOR=3\nERRCOLOR=" + errColor + "\nNRCOLOR=5\nROBGROUPCOLOR=7\nICONPATH=DOVPATH\\Icons\nShowHideState=FALSE\n";
    for (const auto& [code, icon] : types)
        s += "[NodeType" + code + "]\nICON=" + icon + "\nLABEL1=" + code + " one\nLABEL2=" + code + " two\nNOTE=note " +
             code + "\nHIDE=5,10\nVISSTATE=EN\n";
    s += "[RoboName]\n";
    for (int r : robots) s += std::to_string(r) + "=Robot " + std::to_string(r) + "\n";
    return s;
}

}  // namespace quv::test
