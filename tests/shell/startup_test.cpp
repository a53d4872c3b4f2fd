#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/catalogue.h"
#include "shell_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

using test::NodeImage;

class Startup : public test::ShellTest {
protected:
    // Which layout built the node elements: the large one writes size 1, the compact one
    // leaves 0; empty when no element was built.
    std::string layoutOf()
    {
        auto& nodes = display->form().QuvDiagNode;
        if (!nodes.Exists(1)) return "";
        return nodes(1).iSize() == 1 ? "SetCircuit" : "SetCircuitCompact";
    }

    // The raw lines of the log file.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(inst.logText());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

};

TEST_F(Startup, WithoutTheLogFileNothingIsLoggedAndNoWriterExists)
{
    simulationFile(3);
    make().InitQuv(true);
    ASSERT_TRUE(loop.tick(timer()));
    int16_t unused = 0;
    display->ResetQuv(unused);
    display->InitQuv(true);
    EXPECT_FALSE(QuvGlobal().bLogOn);
    EXPECT_FALSE(display->context().hasLogger());
    display.reset();
    EXPECT_FALSE(inst.exists(inst.logPath()));
}

TEST_F(Startup, LogBeginsWithDateAndVersionThenTheModelAndItsDriverWrapper)
{
    inst.createLogFile();
    simulationFile(3);
    make().InitQuv(true);
    EXPECT_TRUE(QuvGlobal().bLogOn);

    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    // A date line carries no " : ".
    EXPECT_EQ(lines[0].find(" : "), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" : QuvDiagDisplay logging start Version: " QUVDIAG_PROJECT_VERSION)) << lines[1];
    const auto messages = logMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[1], "Start Logging QuvCircuit");
    EXPECT_EQ(messages[2], "DiagClass logging Start");

    display.reset();
    const auto all = logMessages();
    const std::vector<std::string> tail(all.end() - 6, all.end());
    // The control's own writer goes last, after the model and the wrapper it owns.
    EXPECT_EQ(tail, (std::vector<std::string>{"QuvDiagDisplay logging end", "End Logging QuvCircuit", "DiagClass logging End",
                                              "Logging end", "Logging end", "Logging end"}));
}

TEST_F(Startup, TheLogFileSwitchesLoggingOnButNeverOff)
{
    simulationFile(1);
    make().InitQuv(true);
    EXPECT_FALSE(QuvGlobal().bLogOn);

    inst.createLogFile();
    display->InitQuv(true);
    EXPECT_TRUE(QuvGlobal().bLogOn);

    inst.removeLogFile();
    display->InitQuv(true);
    EXPECT_TRUE(QuvGlobal().bLogOn);
    // Writing goes on; the first write creates the file again.
    EXPECT_TRUE(inst.exists(inst.logPath()));
}

TEST_F(Startup, LegendCaptionsAreTranslatedOrFallBackToTheKeyWithoutQuvDiag)
{
    auto language = std::make_shared<test::TableLanguage>();
    language->keysOnly = true;
    language->texts = {{"QuvDiagMarkedNode", "Markiert"}, {"QuvDiagInputNotRelevant", "Nicht relevant"}};
    language->failing = {"QuvDiagNodeError"};
    setLanguageLibrary(language);
    inst.createLogFile();
    simulationFile(1);
    make();
    auto& f = display->form();
    // A caption that is no key of ours stays as it is.
    f.lblStateDesc(0).setCaption("Eingang");
    display->InitQuv(true);

    EXPECT_EQ(f.lblGraphDesc(0).Caption(), "Markiert");
    EXPECT_EQ(f.lblGraphDesc(1).Caption(), "NodeNotReady");
    EXPECT_EQ(f.lblGraphDesc(2).Caption(), "QuvDiagNodeError");
    EXPECT_EQ(f.lblGraphDesc(3).Caption(), "NodeReady");
    EXPECT_EQ(f.lblStateDesc(0).Caption(), "Eingang");
    EXPECT_EQ(f.lblStateDesc(1).Caption(), "Nicht relevant");
    EXPECT_EQ(logCount(" QuvDisplayOCX.InitQuv :no text for QuvDiagNodeError"), 1u);
}

TEST_F(Startup, FirstStartLaysTheGraphOutOnceAndMakesTheStateLamps)
{
    simulationFile(3);
    make();
    display->InitQuv(true);

    // The installation has no QUVDIAG.INI: the start that lays the graph out reads the
    // configuration first, which reports the missing file (7, -1), and lays out all the same.
    EXPECT_EQ(host.events, (std::vector<std::string>{"QuvDiagError", "CloseView 10013"}));
    EXPECT_EQ(entries(), std::vector<std::string>{"T(QuvInternalERR7)"});
    auto& nodes = display->form().QuvDiagNode;
    EXPECT_EQ(layoutOf(), "SetCircuit");
    EXPECT_EQ(nodes.Count(), 4);
    EXPECT_EQ(display->circuit()->iMarkedNode, 1);
    EXPECT_TRUE(nodes(1).bMarked());
    EXPECT_TRUE(display->bCircuitBuilt());
    EXPECT_TRUE(display->bIsRun());
    EXPECT_TRUE(timer().Enabled());
    EXPECT_EQ(display->iViewType(), 0);
    EXPECT_EQ(display->circuit()->cNodes.Count(), 3);
    EXPECT_EQ(display->circuit()->iExistNode, 3);

    auto& leds = display->form().shpErrLed;
    ASSERT_EQ(leds.Count(), 13);
    const form::Shape& led0 = leds(0);
    for (int16_t k = 1; k <= 12; ++k) {
        EXPECT_EQ(leds(k).Top(), led0.Top() + (k - 1) * 240) << k;
        EXPECT_EQ(leds(k).Left(), led0.Left()) << k;
        EXPECT_EQ(leds(k).BackColor(), led0.BackColor()) << k;
        EXPECT_FALSE(leds(k).Visible()) << k;
    }

    // The new model is marked at node 1 on the elements that stay. Nothing is laid out, but the
    // new model reads the configuration all the same: the missing file is reported again, into
    // the new list.
    display->InitQuv(true);
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"QuvDiagError", "CloseView 10013", "QuvDiagError", "CloseView 10000"}));
    EXPECT_EQ(entries(), std::vector<std::string>{"T(QuvInternalERR7)"});
    EXPECT_EQ(nodes.Count(), 4);
    EXPECT_EQ(display->circuit()->iMarkedNode, 1);
    EXPECT_TRUE(nodes(1).bMarked());
    EXPECT_EQ(leds.Count(), 13);
}

TEST_F(Startup, ARestartLeavesOnlyNodeOneMarked)
{
    configurationFile();
    simulationFile(3);
    make().InitQuv(true);
    display->SetNext();
    display->SetNext();
    auto& nodes = display->form().QuvDiagNode;
    ASSERT_TRUE(nodes(3).bMarked());

    // The elements stay; the new model marks node 1, and the tile marked before is no more.
    display->InitQuv(true);
    EXPECT_EQ(display->circuit()->iMarkedNode, 1);
    for (int16_t i = 1; i <= 3; ++i) EXPECT_EQ(nodes(i).bMarked(), i == 1) << i;
    EXPECT_EQ(display->form().LblNodeNr.Caption(), "Nr.: 1");
}

TEST_F(Startup, LampsOfTheFirstPictureShowTheInputStatesOfTheStartImage)
{
    // Node 2 lost its emergency stop on both channels; no poll has run since the start's read.
    std::vector<NodeImage> nodes = test::readyNodes(3);
    nodes[1].A1 = 0xFD;
    nodes[1].B1 = 0xFD;
    healthyDriver(nodes);
    make();
    display->setGraphState(true);
    display->InitQuv(false);

    auto& elements = display->form().QuvDiagNode;
    ASSERT_EQ(elements.Count(), 4);
    for (int16_t i = 1; i <= 3; ++i) {
        const elements::QuvDiagNode& e = elements(i);
        EXPECT_TRUE(e.stateIndicator().Visible()) << i;
        const auto states = display->circuit()->GetNodeStates(i);
        ASSERT_EQ(e.stateCollection().Count(), 8) << i;
        EXPECT_EQ(e.stateCollection().Item("EN"), i == 2) << i;
        EXPECT_EQ(e.stateCollection().Item("EN"), states(7)) << i;
        EXPECT_FALSE(e.stateCollection().Item("ZS")) << i;
    }
}

TEST_F(Startup, NodeCountChoosesTheLayout)
{
    struct Case {
        int nodes;
        const char* layout;
        const char* closeView;
    };
    const Case cases[] = {
        {1, "SetCircuit", "CloseView 10013"},
        {6, "SetCircuit", "CloseView 10013"},
        {7, "SetCircuitCompact", "CloseView 10013"},
        {32, "SetCircuitCompact", "CloseView 10013"},
        // An empty first poll lays nothing out, and polling still starts.
        {0, "", "CloseView 10000"},
    };
    // Complete, so that the only event is the start's CloseView.
    configurationFile();
    for (const auto& c : cases) {
        simulationFile(c.nodes);
        make();
        host.events.clear();
        display->InitQuv(true);
        EXPECT_EQ(layoutOf(), c.layout) << c.nodes;
        EXPECT_EQ(display->form().QuvDiagNode.Count(), c.nodes + 1) << c.nodes;
        // Node 1 is marked, even where it has no element.
        EXPECT_EQ(display->circuit()->iMarkedNode, 1) << c.nodes;
        EXPECT_EQ(host.events, std::vector<std::string>{c.closeView}) << c.nodes;
        EXPECT_TRUE(display->bIsRun()) << c.nodes;
        EXPECT_TRUE(timer().Enabled()) << c.nodes;
    }
}

TEST_F(Startup, AGraphNotLaidOutIsTriedAgainByTheNextStart)
{
    logOn();
    simulationFile(3);
    make();
    // An element in the way of node 1: the first layout fails.
    display->form().QuvDiagNode.Load(1);
    display->InitQuv(true);
    EXPECT_FALSE(display->bCircuitBuilt());
    EXPECT_EQ(logCount(" QuvDiagDisplay.SetCircuit :" + standardDescription(errAlreadyLoaded)), 1u);
    display->form().QuvDiagNode.Unload(1);
    display->InitQuv(true);

    EXPECT_TRUE(display->bCircuitBuilt());
    EXPECT_EQ(layoutOf(), "SetCircuit");
    EXPECT_EQ(display->form().QuvDiagNode.Count(), 4);
    // The lamps exist already: each load fails and is logged, and start-up goes on. This start
    // made no lamps, so its code is 10000.
    EXPECT_EQ(logCount(" QuvDisplayOCX.InitQuv :" + standardDescription(errAlreadyLoaded)), 12u);
    // The installation has no QUVDIAG.INI. Each start that lays the graph out reads the
    // configuration first, and the read reports the missing file (7, -1): the first start before
    // its failed layout, the second one again before it lays out.
    EXPECT_EQ(host.events, (std::vector<std::string>{"QuvDiagError", "QuvDiagError", "CloseView 10013", "QuvDiagError",
                                                     "CloseView 10000"}));
    EXPECT_EQ(entries(), std::vector<std::string>{"T(QuvInternalERR7)"});
    EXPECT_EQ(display->form().shpErrLed.Count(), 13);
}

TEST_F(Startup, AFailedStartReportsThroughTheErrorViewOrTheErrorChannel)
{
    const std::vector<std::string> noDriver = {"T(QuvFatalERR)", "T(QuvInternalERR12)"};
    struct Case {
        const char* what;
        std::map<int32_t, int32_t> initResults;  // empty: no base address answers
        int nodes;
        int earlierCode;  // before: a start without driver whose poll brings this protocol code; -1: none
        int protocolCode;
        std::vector<std::string> entries;
        std::vector<std::string> events;
        int16_t viewType;
    };
    const Case cases[] = {
        {"bErrProt false: no driver, no protocol", {}, 1, -1, 0, noDriver, {"QuvDiagError"}, 0},
        // The earlier start opened the error view; this one is reported all the same, not as the
        // CloseView(10000) of a good start. The view type stays as the earlier start left it.
        {"bErrProt true, code 0: no driver", {}, 1, 5, 0, noDriver, {"QuvDiagError"}, 3},
        {"bErrProt true, code 5: no driver", {}, 1, -1, 5, {"T(QuvConfNodeERR|5) T(QuvInternalERR8)"},
         {"QuvDiagError", "CloseView 10005"}, 3},
        {"bErrProt true, code 32: no driver", {}, 1, -1, 32, {"T(QuvConfNodeERR|32) T(QuvInternalERR8)"},
         {"QuvDiagError", "CloseView 10032"}, 3},
        {"bErrProt true, code 40: no driver", {}, 1, -1, 40,
         {"T(QuvConfNodeERR|40) T(QuvInternalERR8)", noDriver[0], noDriver[1]}, {"QuvDiagError", "QuvDiagError"}, 0},
        {"bErrProt false: 40 nodes", {{QuvCircuit::kBaseAddress1, 1}}, 40, -1, 0,
         {"T(QuvFatalERR)", "T(QuvInternalERR13)", "T(QuvDiagInitFailedInfo)"}, {"QuvDiagError"}, 0},
        {"bErrProt true, code 0: 40 nodes", {{QuvCircuit::kBaseAddress1, 1}}, 40, 7, 0,
         {"T(QuvFatalERR)", "T(QuvInternalERR13)", "T(QuvDiagInitFailedInfo)"}, {"QuvDiagError"}, 3},
    };
    for (const auto& c : cases) {
        display.reset();
        resetQuvGlobal();
        driver = test::FakeDriver();
        make();
        if (c.earlierCode >= 0) {
            driver.image = test::driverImage(test::readyNodes(1), {c.earlierCode, 0, 0, 0, 0, 0});
            display->InitQuv(false);
            ASSERT_TRUE(display->bErrProt()) << c.what;
        }
        driver.initResults = c.initResults;
        driver.setNodeCounts({c.nodes});
        driver.image = test::driverImage(test::readyNodes(std::min(c.nodes, 32)), {c.protocolCode, 0, 0, 0, 0, 0});
        host.events.clear();
        display->InitQuv(false);

        EXPECT_EQ(entries(), c.entries) << c.what;
        EXPECT_EQ(host.events, c.events) << c.what;
        EXPECT_EQ(display->iViewType(), c.viewType) << c.what;
        // Only the error view clears bErrProt; a start leaves it as it was.
        EXPECT_EQ(display->bErrProt(), c.protocolCode != 0 || c.earlierCode >= 0) << c.what;
        EXPECT_FALSE(timer().Enabled()) << c.what;
        EXPECT_FALSE(display->bIsRun()) << c.what;
        // Nothing is laid out or marked: marking waits for a start that succeeded.
        EXPECT_EQ(display->form().QuvDiagNode.Count(), 1) << c.what;
        EXPECT_EQ(display->circuit()->iMarkedNode, 0) << c.what;
    }
}

TEST_F(Startup, NoNodesAndMoreThan32NodesShare103ButNotTheirText)
{
    struct Texts {
        const char* language;
        const char* fatal;
        const char* readFailed;
        const char* moreThan32;
        const char* noNodes;
        const char* notStarted;
    };
    const Texts languages[] = {
        {"en", "Fatal error", "Reading the safety circuit failed", "Safety circuit reports more than 32 nodes",
         "Safety circuit reports no nodes", "Diagnosis not started: check the safety circuit, then restart."},
        {"de", "Schwerer Fehler", "Lesen des Sicherheitskreises fehlgeschlagen", "Sicherheitskreis meldet mehr als 32 Knoten",
         "Sicherheitskreis meldet keine Knoten", "Diagnose nicht gestartet: Sicherheitskreis prüfen, dann neu starten."},
    };
    for (const auto& t : languages) {
        setLanguageLibrary(std::make_shared<platform::PoCatalogue>(QUVDIAG_SOURCE_DIR "/data/lang", t.language));
        const auto start = [&](int32_t count) {
            display.reset();
            resetQuvGlobal();
            driver = test::FakeDriver();
            driver.initResults[QuvCircuit::kBaseAddress1] = 1;
            driver.setNodeCounts({count});
            driver.image = test::driverImage({});
            make();
            host.events.clear();
            display->InitQuv(false);
            EXPECT_EQ(display->circuit()->iInitOk, QuvCircuit::kInitTooManyNodes) << t.language << " " << count;
            EXPECT_FALSE(display->bIsRun()) << t.language << " " << count;
            EXPECT_FALSE(timer().Enabled()) << t.language << " " << count;
        };

        start(40);
        EXPECT_EQ(entries(), (std::vector<std::string>{t.fatal, t.moreThan32, t.notStarted})) << t.language;
        EXPECT_EQ(host.events, std::vector<std::string>{"QuvDiagError"}) << t.language;

        // The count 255 makes the first poll fail first (101); the start's own report then has
        // the same number and event as above, and names what the driver said.
        start(0);
        EXPECT_EQ(entries(), (std::vector<std::string>{t.fatal, t.readFailed, t.fatal, t.noNodes, t.notStarted}))
            << t.language;
        EXPECT_EQ(host.events, (std::vector<std::string>{"QuvDiagError", "QuvDiagError"})) << t.language;
    }
}

TEST_F(Startup, AFatalFirstPollIsAnnouncedYetPollingStartsUntilTheFaultReturns)
{
    // Node 1 answers, nodes 2 to 4 report the time-out marker.
    std::vector<NodeImage> nodes = {NodeImage{0}, NodeImage{255}, NodeImage{255}, NodeImage{255}};
    healthyDriver(nodes);
    // Complete, so that the list holds only the reports of the polls.
    configurationFile();
    make().InitQuv(false);

    // Each report names its node; nothing is laid out yet, so by its number alone.
    std::vector<std::string> nine;
    for (const char* node : {"2", "3", "4"})
        nine.insert(nine.end(), {"T(QuvFatalERR)", std::string("T(QuvInternalERR14Node|") + node + ")", "T(QuvDiagTimeOutInfo)"});
    EXPECT_EQ(entries(), nine);
    EXPECT_EQ(host.events, (std::vector<std::string>{"QuvDiagError", "QuvDiagError", "QuvDiagError", "CloseView 10013"}));
    EXPECT_EQ(host.listSizes, (std::vector<int32_t>{3, 6, 9}));
    EXPECT_TRUE(display->bIsRun());

    // The next changed read meets the same fault and halts the display.
    nodes[0].A1 = 0x7F;
    driver.image = test::driverImage(nodes);
    ASSERT_TRUE(loop.tick(timer()));
    EXPECT_FALSE(display->bIsRun());
    EXPECT_EQ(display->cErrColl()->Count(), 18);
}

TEST_F(Startup, WhatTheModelReportsWhileItIsBuiltReachesNoOne)
{
    inst.setInstallDir(std::nullopt);
    healthyDriver(test::readyNodes(2));
    make().InitQuv(false);
    // The missing installation directory, reported while the model is built, reaches no one.
    // Built, the model reads its configuration for the layout, and that read's report of the
    // missing file (7, -1) reaches the host as every later report does.
    EXPECT_EQ(entries(), std::vector<std::string>{"T(QuvInternalERR7)"});
    EXPECT_EQ(host.events, (std::vector<std::string>{"QuvDiagError", "CloseView 10013"}));
    EXPECT_EQ(display->circuit()->sIniFile(), "\\Roboter\\Init\\QUVDIAG.INI");
}

TEST_F(Startup, AModelThatCannotBeBuiltLeavesTheDisplayWithout)
{
    logOn();
    simulationFile(2);
    make().InitQuv(true);
    host.events.clear();

    // The state names cannot be translated without a language library.
    setLanguageLibrary(nullptr);
    display->InitQuv(true);
    EXPECT_EQ(display->circuit(), nullptr);
    EXPECT_TRUE(host.events.empty());
    EXPECT_GE(logCount(" QuvDisplayOCX.InitQuv :Error in loading DLL: no language library"), 1u);
    EXPECT_EQ(logCount(" QuvDisplayOCX.InitQuv :" + standardDescription(errObjectNotSet)), 3u);
}

TEST_F(Startup, StartTakesOverGraphStateAndReleasesTheErrorList)
{
    // Complete, so that the start reports nothing into its new list.
    configurationFile();
    simulationFile(1);
    make();
    display->setGraphState(true);
    EXPECT_FALSE(QuvGlobal().bGraphState);

    auto old = display->cErrColl();
    old->Add("from before");
    display->InitQuv(true);
    EXPECT_TRUE(QuvGlobal().bGraphState);
    EXPECT_NE(display->cErrColl(), old);
    EXPECT_TRUE(display->cErrColl()->empty());
    EXPECT_EQ(old->Count(), 1);

    // Later changes wait for the next start.
    display->setGraphState(false);
    EXPECT_TRUE(QuvGlobal().bGraphState);
}

TEST_F(Startup, HandlersOfTheHostMayFailWithoutFailingTheStart)
{
    logOn();
    simulationFile(1);
    make();
    host.onCloseView = [](int16_t&) { throw Failure(errInvalidCall, "host handler broke"); };
    EXPECT_NO_THROW(display->InitQuv(true));
    EXPECT_EQ(logCount(" QuvDisplayOCX.InitQuv :host handler broke"), 1u);
    EXPECT_TRUE(display->bIsRun());
}

}  // namespace
}  // namespace quv
