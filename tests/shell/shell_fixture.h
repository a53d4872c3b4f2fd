#pragma once
// A display over the fake driver and the manual UI loop in a temporary installation, with a
// host that records every event it receives.
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "control/displaylistener.h"
#include "diagnosis/diagnosis_fixture.h"
#include "diagnosis/fake_driver.h"
#include "form/manualuiloop.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/failure.h"
#include "support/language.h"

namespace quv::test {

// Texts for some keys, failures for others; the rest as "T(key)", or with keysOnly as the key
// itself (what the language library answers for a key it has no text for).
class TableLanguage : public LanguageLibrary {
public:
    std::map<std::string, std::string> texts;
    std::set<std::string> failing;
    bool keysOnly = false;

    std::string GetLanguageString(std::string_view, std::string_view key) override { return lookup(std::string(key)); }
    std::string GetLanguageStringParams(std::string_view, std::string_view key, std::string_view params) override
    {
        return lookup(std::string(key) + "|" + std::string(params));
    }

private:
    std::string lookup(const std::string& key)
    {
        if (failing.contains(key)) throw Failure(errDllLoad, "no text for " + key);
        const auto it = texts.find(key);
        if (it != texts.end()) return it->second;
        return keysOnly ? key.substr(0, key.find('|')) : "T(" + key + ")";
    }
};

// Finds every icon file except those whose name contains "MISSING", so that laid-out circuits
// report no icons unless a test asks for it.
class TestIcons : public elements::IconLoader {
public:
    bool load(const std::string& path) override { return path.find("MISSING") == std::string::npos; }
};

// Records events as "QuvDiagError", "CloseView 10013", ...; for QuvDiagError also the size of
// the error list the host sees at that moment.
class RecordingHost : public control::DisplayListener {
public:
    void ConfView() override { viewEvent("ConfView"); }
    void StateView() override { viewEvent("StateView"); }
    void ErrView() override { viewEvent("ErrView"); }
    void QuvDiagError() override
    {
        events.push_back("QuvDiagError");
        listSizes.push_back(display ? display->cErrColl()->Count() : -1);
        if (onQuvDiagError) onQuvDiagError();
    }
    void CloseView(int16_t& ViewType) override
    {
        events.push_back("CloseView " + std::to_string(ViewType));
        if (onCloseView) onCloseView(ViewType);
    }

    shell::QuvDiagDisplay* display = nullptr;
    std::function<void()> onViewEvent;  // inside ConfView, StateView and ErrView
    std::function<void(int16_t&)> onCloseView;
    std::function<void()> onQuvDiagError;
    std::vector<std::string> events;
    std::vector<int32_t> listSizes;

private:
    void viewEvent(const char* name)
    {
        events.push_back(name);
        if (onViewEvent) onViewEvent();
    }
};

class ShellTest : public DiagnosisTest {
protected:
    static constexpr const char* kSimFile = "C:\\DOV\\util\\data.dat";

    shell::DisplayServices services()
    {
        shell::DisplayServices s;
        s.circuit.makeDriver = [this] { return std::make_unique<DriverProxy>(driver); };
        s.circuit.sleeper = &sleeper;
        s.icons = &icons;
        return s;
    }

    shell::QuvDiagDisplay& make()
    {
        display = std::make_unique<shell::QuvDiagDisplay>(loop, services());
        display->setListener(&host);
        host.display = display.get();
        return *display;
    }

    // A complete QUVDIAG.INI, for tests about something else than the configuration: without
    // it every start that lays the graph out reports the missing file (7, -1).
    void configurationFile() { writeCompleteConfiguration(inst); }

    // A simulation file of count ready nodes (every input set), with the protocol code given.
    void simulationFile(int count, int protocolCode = 0)
    {
        std::string text = "Test circuit\r\nNodes=" + std::to_string(count) + "\r\n0,0,0,0\r\n";
        for (int i = 0; i < count; ++i) text += std::to_string(i) + ",255,255,255,255,1\r\n";
        text += std::to_string(protocolCode) + ",0,0,0,0,0\r\n";
        inst.writeFile(kSimFile, text);
    }

    // A simulation file with these node records and protocol (code and information bytes 1 to 5).
    void simulationImage(const std::vector<DiagData>& nodes, std::vector<int> protocol = {0, 0, 0, 0, 0, 0})
    {
        std::string text = "Test circuit\r\nNodes=" + std::to_string(nodes.size()) + "\r\n0,0,0,0\r\n";
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const DiagData& d = nodes[i];
            text += std::to_string(i) + "," + std::to_string(d.InDataA1) + "," + std::to_string(d.InDataA2) + "," +
                    std::to_string(d.InDataB1) + "," + std::to_string(d.InDataB2) + "," + std::to_string(d.ModType) + "\r\n";
        }
        for (std::size_t i = 0; i < protocol.size(); ++i) text += (i ? "," : "") + std::to_string(protocol[i]);
        inst.writeFile(kSimFile, text + "\r\n");
    }

    // Three nodes of module type modType, all ready but for node 2's external emergency stop
    // when open (bit 1 of A1, B1 and B2 dropped).
    void eStopImage(bool open, uint8_t modType = 1)
    {
        DiagData ready{};
        ready.InDataA1 = ready.InDataA2 = ready.InDataB1 = ready.InDataB2 = 255;
        ready.ModType = modType;
        DiagData two = ready;
        if (open) two.InDataA1 = two.InDataB1 = two.InDataB2 = 253;
        simulationImage({ready, two, ready});
    }

    // A driver that starts at the first base address and reports the nodes.
    void healthyDriver(const std::vector<NodeImage>& nodes, std::vector<int32_t> trailer = {0, 0, 0, 0, 0, 0})
    {
        driver.initResults[QuvCircuit::kBaseAddress1] = 1;
        driver.setNodeCounts({static_cast<int32_t>(nodes.size())});
        driver.image = driverImage(nodes, std::move(trailer));
    }

    form::Timer& timer() { return display->form().Timer1; }
    // The error list's entries, in order.
    std::vector<std::string> entries()
    {
        std::vector<std::string> r;
        for (const auto& e : *display->cErrColl()) r.push_back(e.value);
        return r;
    }

    FakeDriver driver;
    CountingSleeper sleeper;
    TestIcons icons;
    form::ManualUiLoop loop;
    RecordingHost host;
    // Last, so that it goes first: before the loop, the driver and the installation it uses.
    std::unique_ptr<shell::QuvDiagDisplay> display;
};

}  // namespace quv::test
