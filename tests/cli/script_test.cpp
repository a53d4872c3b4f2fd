#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "platform/catalogue.h"

namespace quv {
namespace {

class Script : public test::CliTest {
protected:
    Script() { inst.writeFile(kSimFile, simulationText(ready3)); }

    test::Output script(const std::string& text) { return run(cli::cmdScript, {nativeFile("script.txt", text)}); }

    // The lines that report events, in order.
    static std::vector<std::string> eventLines(const test::Output& r)
    {
        std::vector<std::string> e;
        for (const auto& l : r.lines)
            if (l.starts_with("{\"event\"")) e.push_back(l);
        return e;
    }

    static bool contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

    const std::vector<std::string> ready3 = {"0,255,1,255,255,15", "1,255,1,247,255,10", "2,255,1,255,255,6"};
    // The installation has no icon files: laying the three nodes out reports each icon.
    const std::vector<std::string> iconReports = {R"j({"event":"QuvDiagError"})j", R"j({"event":"QuvDiagError"})j",
                                                  R"j({"event":"QuvDiagError"})j"};
    static constexpr const char* kIconEntries =
        R"j("QuvConfNodeERR 1: QuvInternalERR1","QuvConfNodeERR 2: QuvInternalERR1","QuvConfNodeERR 3: QuvInternalERR1")j";
    // Unless a test writes one, it has no QUVDIAG.INI either: a start that lays the circuit out
    // reads the configuration first, and the read reports the missing file (7, -1), before the
    // icon reports.
    const std::string confMissingReport = R"j({"event":"QuvDiagError"})j";
    static constexpr const char* kConfMissingEntry = R"j("QuvInternalERR7")j";
    std::vector<std::string> startReports() const
    {
        std::vector<std::string> r = {confMissingReport};
        r.insert(r.end(), iconReports.begin(), iconReports.end());
        return r;
    }
};

// "outcome" prints what the latest poll did with its source, with its time, and the liveness.
TEST_F(Script, OutcomeTellsWhatThePollDidWithTheSource)
{
    const std::string garbage = nativeFile("garbage.dat", "no image here");
    const auto r = script("outcome\nInitQuv -1\ntick\noutcome\nsimfile " + garbage + "\ntick\noutcome\n");
    ASSERT_EQ(r.rc, 0);
    std::vector<std::string> outcomes;
    for (const auto& l : r.lines)
        if (l.starts_with("{\"pollOutcome\"")) outcomes.push_back(l);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].starts_with(R"j({"pollOutcome":{"class":0,"name":"not-started","result":-1,)j")) << outcomes[0];
    EXPECT_TRUE(contains(outcomes[0], R"j("time":null},"live":false,"notLive":1,)j")) << outcomes[0];
    EXPECT_TRUE(outcomes[1].starts_with(R"j({"pollOutcome":{"class":1,"name":"read-unchanged","result":5,)j")) << outcomes[1];
    EXPECT_TRUE(contains(outcomes[1], R"j("live":true,"notLive":0,"notLiveText":"","sinceGoodReadMs":)j")) << outcomes[1];
    // ISO 8601 in UTC with milliseconds: 2026-12-26T09:12:03.250Z.
    const auto time = nlohmann::json::parse(outcomes[1])["pollOutcome"]["time"].get<std::string>();
    ASSERT_EQ(time.size(), 24u) << time;
    EXPECT_EQ(time[10], 'T') << time;
    EXPECT_EQ(time[19], '.') << time;
    EXPECT_EQ(time.back(), 'Z') << time;
    EXPECT_TRUE(outcomes[2].starts_with(R"j({"pollOutcome":{"class":6,"name":"sim-file-not-parseable","result":0,)j"))
        << outcomes[2];
    EXPECT_TRUE(contains(outcomes[2], "simulation file not parseable")) << outcomes[2];
}

TEST_F(Script, StartsTicksAndDumpsASimulatedCircuit)
{
    const auto r = script(
        "# a small circuit in simulation\n"
        "InitQuv -1\n"
        "\n"
        "tick\n"
        "dump Timer1 lblGraphDesc(3) shpErrLed(12)\n"
        "model\n"
        "errors\n"
        "dump\n");
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.lines.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + 4), startReports());
    EXPECT_EQ(r.lines[4], R"j({"event":"CloseView","ViewType":10013})j");

    const std::string& dump = r.lines[5];
    EXPECT_TRUE(dump.starts_with(R"j({"dump":{"Timer1":{"Kind":"Timer","Enabled":true,"Interval":200},"lblGraphDesc(3)":{)j")) << dump;
    // The key has no text in the "keys" language: the caption drops its "QuvDiag".
    EXPECT_TRUE(contains(dump, R"j("Caption":"NodeReady")j")) << dump;
    // The last state lamp: eleven steps of 240 twips below the first.
    EXPECT_TRUE(contains(dump, R"j("shpErrLed(12)":{"Kind":"Shape","Left":350,"Top":3670,)j")) << dump;
    EXPECT_TRUE(dump.ends_with(R"j(},"focus":null})j")) << dump;

    // Nothing was read: the colour numbers and the icon directory are the model's first ones and
    // no node type has a record. The layout counts robot groups from 1.
    EXPECT_EQ(r.lines[6],
              R"j({"iMarkedNode":1,"iOPMode":0,"iInitOk":0,"iExistNode":3,"bIsRun":true,"iViewType":0,"bErrProt":false,)j"
              R"j("bCircuitBuilt":true,"cNodes":[)j"
              R"j({"NodeNo":1,"InDataA1":255,"InDataA2":1,"InDataB1":255,"InDataB2":255,"ModType":15},)j"
              R"j({"NodeNo":2,"InDataA1":255,"InDataA2":1,"InDataB1":247,"InDataB2":255,"ModType":10},)j"
              R"j({"NodeNo":3,"InDataA1":255,"InDataA2":1,"InDataB1":255,"InDataB2":255,"ModType":6}],)j"
              R"j("ErrProt":[0,0,0,0,0,0,0],)j"
              R"j("OkColor":0,"ErrColor":0,"NRColor":0,"RobGroupColor":0,"IconPath":"","bShowHideState":false,)j"
              R"j("cNodeIniData":[],"iRobNr":1,"iConfNode":0,)j"
              R"j("pollOutcome":{"class":1,"name":"read-unchanged","result":5,"failureNumber":0,"protocolCode":0,)j"
              R"j("subject":"","reason":"read, unchanged"},"live":true,"notLive":0,"notLiveText":"","firstOut":[]})j");
    EXPECT_EQ(r.lines[7], std::string(R"j({"cErrColl":[)j") + kConfMissingEntry + "," + kIconEntries + "]}");

    const std::string& all = r.lines[8];
    EXPECT_TRUE(all.starts_with(R"j({"dump":{"QuvDiagDisplay":{"Kind":"UserControl","Left":0,"Top":0,"Width":7800,"Height":5850,)j"))
        << all.substr(0, 200);
    for (const char* part : {R"j("QuvDiagNode(0).Shape1":{)j", R"j("QuvDiagNode(0).QuvDiagState.lblVisState(0)":{)j",
                             R"j("trvConfQuv":{"Kind":"Tree",)j", R"j("Nodes":[])j", R"j("TextMatrix":[[)j", R"j("CellBackColor":[[)j",
                             R"j("LineH(0)":{"Kind":"Line","Visible":false,"Enabled":true,"X1":0,)j", R"j("HScroll1":{"Kind":"HScrollBar",)j",
                             // the laid-out circuit: node elements, lines, scroll bars
                             R"j("QuvDiagNode(3)":{"Kind":"UserControl",)j", R"j("LineH(2)":{"Kind":"Line","Visible":true,)j",
                             R"j("LineV(2)":{"Kind":"Line","Visible":true,)j", R"j("VScroll1":{"Kind":"VScrollBar",)j"})
        EXPECT_TRUE(contains(all, part)) << part;
}

// The configuration state follows the fields that were there before it, so that readers of
// the older line find them unchanged. SaveConf with no tree built writes nothing and reads the
// file again.
TEST_F(Script, ModelShowsTheConfigurationState)
{
    inst.writeFile("C:\\DOV\\Roboter\\Init\\QUVDIAG.INI",
                   "[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nNRCOLOR=5\nICONPATH=DOVPATH\\Icons\nShowHideState=true\n"
                   "[NodeTypeTPX]\nICON=TPX\nLABEL1=Pendant\nLABEL2=TPX\nNOTE=n\nHIDE=5\nVISSTATE=EN\n"
                   "[NodeTypePWR]\nICON=PWR\nLABEL1=Power\nLABEL2=PWR\nNOTE=\nVISSTATE=AN\n"
                   "[NodeTypeDOOR1]\nICON=TPX\n");
    const auto r = script("InitQuv -1\nSaveConf\nmodel\nerrors\n");
    // The DOOR1 section lacks its texts: node 3 is reported by the start's read, before the
    // layout reports the three icons the installation lacks, and again by the read of SaveConf.
    ASSERT_EQ(r.lines.size(), 8u);
    std::vector<std::string> events = {R"j({"event":"QuvDiagError"})j"};
    events.insert(events.end(), iconReports.begin(), iconReports.end());
    events.push_back(R"j({"event":"CloseView","ViewType":10013})j");
    events.push_back(R"j({"event":"QuvDiagError"})j");
    EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + 6), events);
    const std::string& m = r.lines[6];
    EXPECT_TRUE(m.starts_with(R"j({"iMarkedNode":1,"iOPMode":0,"iInitOk":0,"iExistNode":3,"bIsRun":true,)j")) << m;
    const std::string hideMissing = "\u00BF\u00BF\u00BF";
    EXPECT_TRUE(m.ends_with(R"j("ErrProt":[0,0,0,0,0,0,0],)j"
                            R"j("OkColor":3,"ErrColor":2,"NRColor":5,"RobGroupColor":7,"IconPath":"DOVPATH\\Icons","bShowHideState":true,)j"
                            R"j("cNodeIniData":[{"ICON":"TPX","LABEL1":"Pendant","LABEL2":"TPX","NOTE":"n","HIDE":"5","VISSTATE":"EN"},)j"
                            R"j({"ICON":"PWR","LABEL1":"Power","LABEL2":"PWR","NOTE":"","HIDE":")j" + hideMissing +
                            R"j(","VISSTATE":"AN"}],"iRobNr":1,"iConfNode":3,)j"
                            R"j("pollOutcome":{"class":0,"name":"not-started","result":-1,"failureNumber":0,"protocolCode":0,)j"
                            R"j("subject":"","reason":"not started"},"live":true,"notLive":0,"notLiveText":"","firstOut":[]})j"))
        << m;
    // The "keys" language drops the node number of a configuration report.
    EXPECT_EQ(r.lines[7], std::string(R"j({"cErrColl":["QuvConfNodeERR QuvInternalERR4",)j") + kIconEntries +
                              R"j(,"QuvConfNodeERR QuvInternalERR4"]})j");
}

TEST_F(Script, TicksRunOnlyWhileTheTimerIsOnAndReportsReachTheErrorList)
{
    // Node 2 answers with the time-out marker; in the second file node 1 changed as well.
    const std::string timeout = nativeFile("timeout.dat", simulationText({ready3[0], "255,0,0,0,0,0", ready3[2]}));
    const std::string changed = nativeFile("changed.dat", simulationText({"0,127,1,255,255,15", "255,0,0,0,0,0", ready3[2]}));
    const auto r = script(
        "InitQuv -1\n"
        "ResetQuv\n"
        "simfile " + timeout + "\n"
        "tick 3\n"
        "errors\n"
        "InitQuv -1\n"
        "errors\n"
        "simfile " + changed + "\n"
        "tick\n"
        "model\n");
    ASSERT_EQ(r.lines.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + 4), startReports());
    EXPECT_EQ(r.lines[5], R"j({"result":{"op":"ResetQuv","value":3}})j");
    // No tick after the reset: nothing was read; the list holds the reports of the start's
    // configuration read and of its layout.
    EXPECT_EQ(r.lines[6], std::string(R"j({"cErrColl":[)j") + kConfMissingEntry + "," + kIconEntries + "]}");
    // The new start meets the time-out in its first poll; start-up goes on. The graph was laid
    // out the first time and stays: code 10000. The new model reads the configuration and
    // reports the missing file again.
    EXPECT_EQ(r.lines[7], R"j({"event":"QuvDiagError"})j");
    EXPECT_EQ(r.lines[8], confMissingReport);
    EXPECT_EQ(r.lines[9], R"j({"event":"CloseView","ViewType":10000})j");
    // The "keys" language drops the node the time-out entry names.
    EXPECT_EQ(r.lines[10], std::string(R"j({"cErrColl":["QuvFatalERR","QuvInternalERR14Node","QuvDiagTimeOutInfo",)j") +
                               kConfMissingEntry + "]}");
    // The next changed read halts the display.
    EXPECT_EQ(r.lines[11], R"j({"event":"QuvDiagError"})j");
    EXPECT_TRUE(contains(r.lines[12], R"j("bIsRun":false)j")) << r.lines[12];
}

// A restart builds a new model. It reads the configuration as the first one did, and a layout
// after the restart draws the nodes and the legend as the first start's did, an opened door too.
TEST_F(Script, ARestartKeepsTheConfigurationForTheLayoutsAfterIt)
{
    configurationFile();
    const std::string doorOpen = nativeFile("door.dat", simulationText({ready3[0], ready3[1], "2,253,1,253,253,6"}));
    const std::string picture =
        "dump QuvDiagNode(1) QuvDiagNode(2) QuvDiagNode(3) QuvDiagNode(3).Shape1 shpMarkedNode shpNodeNotReady "
        "shpNodeErrror shpNodeReady\n";
    const std::string doorOpens = "simfile " + doorOpen + "\ntick\n" + picture;

    const auto first = script("InitQuv -1\nmodel\n" + picture + doorOpens);
    inst.writeFile(kSimFile, simulationText(ready3));
    // Zoom lays the three nodes out in the large layout again, as the start did.
    const auto restarted = script("InitQuv -1\nInitQuv -1\nmodel\nZoom\n" + picture + doorOpens);

    const auto linesStarting = [](const test::Output& r, const char* prefix) {
        std::vector<std::string> found;
        for (const auto& l : r.lines)
            if (l.starts_with(prefix)) found.push_back(l);
        return found;
    };
    const auto models = [&](const test::Output& r) { return linesStarting(r, R"j({"iMarkedNode")j"); };
    ASSERT_EQ(models(first).size(), 1u);
    ASSERT_EQ(models(restarted).size(), 1u);
    const auto before = nlohmann::json::parse(models(first)[0]);
    const auto after = nlohmann::json::parse(models(restarted)[0]);
    for (const char* key : {"OkColor", "ErrColor", "NRColor", "RobGroupColor", "IconPath", "bShowHideState", "cNodeIniData"})
        EXPECT_EQ(after[key], before[key]) << key;
    EXPECT_EQ(after["OkColor"], 3);
    EXPECT_EQ(after["cNodeIniData"].size(), 3u);

    const auto pictures = [&](const test::Output& r) { return linesStarting(r, R"j({"dump")j"); };
    ASSERT_EQ(pictures(first).size(), 2u);
    ASSERT_EQ(pictures(restarted).size(), 2u);
    EXPECT_EQ(pictures(restarted)[0], pictures(first)[0]);
    EXPECT_EQ(pictures(restarted)[1], pictures(first)[1]);
    // The door shows: node 3 is not ready and changed its colour.
    const auto door = [](const std::string& dump, const char* part) { return nlohmann::json::parse(dump)["dump"][part]; };
    EXPECT_EQ(door(pictures(restarted)[1], "QuvDiagNode(3)")["iIsError"], 1);
    EXPECT_NE(door(pictures(restarted)[1], "QuvDiagNode(3).Shape1")["BackColor"],
              door(pictures(restarted)[0], "QuvDiagNode(3).Shape1")["BackColor"]);
}

// Five nodes of five types, each showing other states (the group node none), laid out as
//   1 2 3
//     5 4
// Wherever the mark moves while the state view is open, the view shows what opening it on the
// newly marked node shows. The error view's rows are the protocol's and stay.
TEST_F(Script, TheStateViewFollowsEveryMoveOfTheMark)
{
    inst.writeFile(test::kConfigurationFile,
                   "[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nNRCOLOR=5\nROBGROUPCOLOR=7\nICONPATH=DOVPATH\\Icons\nShowHideState=FALSE\n"
                   "[NodeTypeTPX]\nICON=TPX\nLABEL1=Pendant\nLABEL2=TPX\nNOTE=n\nHIDE=5,10,11\nVISSTATE=EN\n"
                   "[NodeTypePWR]\nICON=PWR\nLABEL1=Power\nLABEL2=PWR\nNOTE=n\nHIDE=9,11\nVISSTATE=EN\n"
                   "[NodeTypeDOOR1]\nICON=DOOR1\nLABEL1=Door\nLABEL2=DOOR1\nNOTE=n\nHIDE=2,5,9,10,11,12\nVISSTATE=EN\n"
                   "[NodeTypeXSB]\nICON=XSB\nLABEL1=Extension\nLABEL2=XSB\nNOTE=n\nHIDE=5,10,11,12\nVISSTATE=EN\n"
                   "[NodeTypeGPB]\nICON=GPB\nLABEL1=Group\nLABEL2=GPB\nNOTE=n\nHIDE=1,2,3,4,5,6,7,8,9,10,11,12\n"
                   "VISSTATE=EN\n");
    // Node 1's channels disagree on bit 0 (a two-channel error row); the door is open.
    inst.writeFile(kSimFile, simulationText({"0,255,1,255,254,15", "1,255,1,247,255,10", "2,253,1,253,253,6",
                                             "3,255,1,255,255,14", "4,255,1,255,255,8"}));
    std::string view = "dump grdGlobal lblShow lblCaption lblState lblComment lblStateNodeNr";
    for (int i = 1; i <= 12; ++i) view += " shpErrLed(" + std::to_string(i) + ")";
    view += "\n";

    struct Move {
        const char* op;
        const char* label;  // of the node it marks
    };
    const Move moves[] = {{"SetNext", "Power"},  {"SetBottom", "Group"},   {"SetTop", "Power"},
                          {"SetNext", "Door"},   {"SetBottom", "Extension"}, {"SetPrevious", "Door"},
                          {"SetPrevious", "Power"}, {"SetPrevious", "Pendant"}, {"SetPrevious", "Group"}};
    // After each move the view as it follows, then as it opens anew on the same node.
    std::string text = "InitQuv -1\nShowState\n" + view;
    for (const Move& m : moves) text += std::string(m.op) + "\n" + view + "CloseView\nShowState\n" + view;
    const auto r = script(text);

    std::vector<nlohmann::json> dumps;
    for (const auto& l : r.lines)
        if (l.starts_with(R"j({"dump")j")) dumps.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(dumps.size(), 1 + 2 * std::size(moves));
    for (std::size_t i = 0; i < std::size(moves); ++i) {
        const nlohmann::json& followed = dumps[1 + 2 * i];
        const nlohmann::json& opened = dumps[2 + 2 * i];
        const std::string what = std::to_string(i + 1) + ". " + moves[i].op;
        EXPECT_EQ(followed["dump"]["lblShow"]["Caption"], std::string("QuvDiagViewState: ") + moves[i].label) << what;
        EXPECT_EQ(followed, opened) << what;
        // Each move shows other rows than the node before showed.
        EXPECT_NE(followed["dump"]["grdGlobal"], dumps[2 * i]["dump"]["grdGlobal"]) << what;
    }

    // In the error view, node 1's two-channel error stays listed when the mark moves on.
    const auto errors = script("InitQuv -1\nShowErr\ndump grdGlobal\nSetNext\ndump grdGlobal\nmodel\n");
    std::vector<std::string> grids;
    for (const auto& l : errors.lines)
        if (l.starts_with(R"j({"dump")j")) grids.push_back(l);
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_TRUE(contains(grids[0], "QuvDiagErr2CH 0")) << grids[0];
    EXPECT_EQ(grids[1], grids[0]);
    EXPECT_TRUE(errors.lines.back().starts_with(R"j({"iMarkedNode":2,)j")) << errors.lines.back();
}

// A node that stops answering halts the display. In both languages the error list and the
// not-live reason name it by its number and its tile's label, and leaving a detail view does
// not show the halted picture live for a moment.
TEST_F(Script, ATimeOutHaltNamesItsNode)
{
    struct Case {
        const char* language;
        const char* entry;
        const char* notLiveText;
    };
    const Case cases[] = {
        {"en", "Node 2 (PWR) does not answer (time-out)", "polling halted: node 2 (PWR) does not answer"},
        {"de", "Knoten 2 (PWR) antwortet nicht (Zeitüberschreitung)", "Abfrage angehalten: Knoten 2 (PWR) antwortet nicht"},
    };
    configurationFile();
    const std::string timeout = nativeFile("timeout.dat", simulationText({ready3[0], "255,0,0,0,0,0", ready3[2]}));
    for (const Case& c : cases) {
        setLanguageLibrary(std::make_shared<platform::PoCatalogue>(QUVDIAG_SOURCE_DIR "/data/lang", c.language));
        inst.writeFile(kSimFile, simulationText(ready3));
        const auto r = script("InitQuv -1\ntick\nsimfile " + timeout + "\ntick\nerrors\noutcome\nShowState\nCloseView\noutcome\n");
        std::vector<nlohmann::json> outcomes;
        std::vector<std::string> errors;
        for (const auto& l : r.lines) {
            if (l.starts_with(R"j({"pollOutcome")j")) outcomes.push_back(nlohmann::json::parse(l));
            if (l.starts_with(R"j({"cErrColl")j")) errors = nlohmann::json::parse(l)["cErrColl"].get<std::vector<std::string>>();
        }
        ASSERT_EQ(outcomes.size(), 2u) << c.language;
        EXPECT_NE(std::find(errors.begin(), errors.end(), c.entry), errors.end()) << c.language;
        for (const auto& o : outcomes) {
            EXPECT_EQ(o["pollOutcome"]["name"], "polling-halted") << c.language;
            EXPECT_EQ(o["pollOutcome"]["failureNumber"], 104) << c.language;
            EXPECT_EQ(o["pollOutcome"]["subject"], "2 (PWR)") << c.language;
            EXPECT_EQ(o["pollOutcome"]["reason"], "polling halted: node 2 (PWR) does not answer") << c.language;
            EXPECT_EQ(o["live"], false) << c.language;
            EXPECT_EQ(o["notLiveText"], c.notLiveText) << c.language;
        }
    }
}

TEST_F(Script, TheHostsCloseViewHandlerWritesTheViewTypeAsAsked)
{
    struct Case {
        const char* setting;  // the on-closeview line, empty for the default
        const char* open;     // the view type before CloseView
        const char* event;
        const char* after;
    };
    // Complete, so that each start prints only the layout's icon reports and its CloseView.
    configurationFile();
    const Case cases[] = {
        {"", "2", R"j({"event":"CloseView","ViewType":2})j", R"j("iViewType":0)j"},
        {"", "3", R"j({"event":"CloseView","ViewType":3})j", R"j("iViewType":0)j"},
        {"", "-1", R"j({"event":"CloseView","ViewType":-1})j", R"j("iViewType":-1)j"},
        {"on-closeview keep", "2", R"j({"event":"CloseView","ViewType":2})j", R"j("iViewType":2)j"},
        {"on-closeview 1", "3", R"j({"event":"CloseView","ViewType":3})j", R"j("iViewType":1)j"},
        {"on-closeview default", "1", R"j({"event":"CloseView","ViewType":1})j", R"j("iViewType":0)j"},
    };
    for (const auto& c : cases) {
        const auto r = script(std::string("InitQuv -1\n") + c.setting + "\nset iViewType " + c.open + "\nCloseView\nmodel\n");
        ASSERT_EQ(r.lines.size(), 6u) << c.setting << " " << c.open;
        EXPECT_EQ(r.lines[4], c.event);
        EXPECT_TRUE(contains(r.lines[5], c.after)) << c.setting << " " << c.open << ": " << r.lines[5];
    }

    // The start-up codes leave the view type alone unless a value was asked for.
    EXPECT_TRUE(contains(script("set iViewType 2\nInitQuv -1\nmodel\n").lines[4], R"j("iViewType":0)j"));
    const auto asked = script("on-closeview 5\nInitQuv -1\nmodel\n");
    EXPECT_EQ(asked.lines[3], R"j({"event":"CloseView","ViewType":10013})j");
    EXPECT_TRUE(contains(asked.lines[4], R"j("iViewType":5)j")) << asked.lines[4];
}

TEST_F(Script, FailuresArePrintedPerCommandAndTheScriptGoesOn)
{
    struct Case {
        const char* line;
        const char* failure;  // the start of the failure line
    };
    const Case cases[] = {
        {"scroll H 500", R"j({"failure":{"op":"scroll","number":5,"description":")j"},
        {"grid 0 1", R"j({"failure":{"op":"grid","number":380,"description":")j"},
        {"grid 7 1", R"j({"failure":{"op":"grid","number":380,"description":")j"},
        {"select Global", R"j({"failure":{"op":"select","number":5,"description":")j"},
        {"edit New text", R"j({"failure":{"op":"edit","number":5,"description":")j"},
        {"dump NoSuchWidget", R"j({"failure":{"op":"dump","number":340,"description":")j"},
        {"simfile /no/such/file.dat", R"j({"failure":{"op":"simfile","number":53,"description":")j"},
    };
    for (const auto& c : cases) {
        const auto r = script(std::string(c.line) + "\nerrors\n");
        EXPECT_EQ(r.rc, 0) << c.line;
        ASSERT_EQ(r.lines.size(), 2u) << c.line;
        EXPECT_TRUE(r.lines[0].starts_with(c.failure)) << c.line << ": " << r.lines[0];
        EXPECT_EQ(r.lines[1], R"j({"cErrColl":[]})j") << c.line;
    }
}

TEST_F(Script, AClickOnTheGridMakesTheCellCurrentAndGivesTheFocus)
{
    // Complete, so that the start prints only the layout's icon reports and its CloseView.
    configurationFile();
    const auto r = script("InitQuv -1\nset iViewType 3\ngrid 1 1\ndump grdGlobal\n");
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_TRUE(contains(r.lines[4], R"j("Row":1,"Col":1,)j")) << r.lines[4];
    EXPECT_TRUE(r.lines[4].ends_with(R"j("focus":"grdGlobal"})j")) << r.lines[4];
}

TEST_F(Script, PropertiesAndResultsOfHostOperations)
{
    const auto r = script(
        "ResetQuv\n"
        "SetCircuit\n"
        "EditNode\n"
        "set bIsRun -1\n"
        "set bErrProt true\n"
        "model\n");
    ASSERT_EQ(r.lines.size(), 5u);
    // Before InitQuv there is no model to shut down: the negated number of "object not set".
    EXPECT_EQ(r.lines[0], R"j({"result":{"op":"ResetQuv","value":-91}})j");
    // Nor one to lay out: the layout takes its failure path.
    EXPECT_EQ(r.lines[1], R"j({"event":"QuvDiagError"})j");
    EXPECT_EQ(r.lines[2], R"j({"result":{"op":"SetCircuit","value":false}})j");
    // EditNode gives the tree the focus, which a hidden tree (no configuration view) refuses.
    EXPECT_EQ(r.lines[3], R"j({"failure":{"op":"EditNode","number":5,"description":"Invalid procedure call or argument"}})j");
    EXPECT_TRUE(r.lines[4].starts_with(R"j({"iMarkedNode":null,"iOPMode":null,"iInitOk":null,"iExistNode":null,"bIsRun":true,)j"
                                       R"j("iViewType":0,"bErrProt":true,)j"))
        << r.lines[4];
}

TEST_F(Script, KeysGoToTheControlBeforeTheFocusedWidget)
{
    // The right arrow moves the mark along the row, whichever widget has the focus. The
    // configuration is complete: the start prints only the layout's icon reports and its CloseView.
    configurationFile();
    const auto r = script("InitQuv -1\nkey 39\nmodel\ngrid 1 1\nkey 39\nmodel\n");
    ASSERT_EQ(r.lines.size(), 6u);
    EXPECT_TRUE(r.lines[4].starts_with(R"j({"iMarkedNode":2,)j")) << r.lines[4];
    EXPECT_TRUE(r.lines[5].starts_with(R"j({"iMarkedNode":3,)j")) << r.lines[5];
}

TEST_F(Script, WrongLinesEndTheScriptWithTheirLineNumber)
{
    const char* cases[] = {"Bogus",          "InitQuv",       "InitQuv 2",   "tick x",       "set Nope 1",
                           "set bIsRun yes", "scroll X 1",    "grid 1",      "on-closeview", "SetNext now",
                           "set cErrColl x", "key 99999999"};
    for (const char* line : cases) {
        try {
            script(std::string("errors\n") + line + "\nerrors\n");
            ADD_FAILURE() << line << " was accepted";
        } catch (const cli::UsageError& e) {
            EXPECT_TRUE(e.message.starts_with("script line 2: ")) << line << ": " << e.message;
        }
    }
}

TEST_F(Script, ReadsStandardInputForADash)
{
    std::istringstream in("InitQuv -1\r\nerrors\r\n");
    std::streambuf* previous = std::cin.rdbuf(in.rdbuf());
    test::Output r;
    try {
        r = run(cli::cmdScript, {"-"});
    } catch (...) {
        std::cin.rdbuf(previous);
        throw;
    }
    std::cin.rdbuf(previous);
    std::vector<std::string> expected = startReports();
    expected.push_back(R"j({"event":"CloseView","ViewType":10013})j");
    expected.push_back(std::string(R"j({"cErrColl":[)j") + kConfMissingEntry + "," + kIconEntries + "]}");
    EXPECT_EQ(r.lines, expected);
}

}  // namespace
}  // namespace quv
