// Saving as an operator does it, through the command interpreter of quvdiag-cli: the tree, edits,
// SaveConf, a new start, and what the model, the tiles and the file then hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "form/manualuiloop.h"
#include "script/script.h"
#include "shell/quvdiagdisplay.h"

namespace quv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kIni = "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI";

class SaveConfScript : public test::CliTest {
protected:
    SaveConfScript()
    {
        // A teach pendant, a power unit and a cell door.
        inst.writeFile(kSimFile, simulationText({"0,255,1,255,255,15", "1,255,1,255,255,10", "2,255,1,255,255,6"}));
    }

    // Runs the lines on a control of their own, as `quvdiag-cli script` does.
    std::vector<json> script(const std::string& text)
    {
        return parsed(run(cli::cmdScript, {nativeFile("script.txt", text)}).lines);
    }
    // Runs the lines on the control that lives as long as the test, so that something can happen
    // to the installation between two runs.
    std::vector<json> more(const std::string& text)
    {
        std::istringstream in(text);
        std::ostringstream out;
        script::runScript(in, out, display, [this](form::Timer& t) { loop.tick(t); });
        std::vector<std::string> lines;
        std::istringstream o(out.str());
        for (std::string l; std::getline(o, l);) lines.push_back(l);
        return parsed(lines);
    }

    static std::vector<json> parsed(const std::vector<std::string>& lines)
    {
        std::vector<json> j;
        for (const auto& l : lines) j.push_back(json::parse(l));
        return j;
    }
    // The last line that has the field.
    static json last(const std::vector<json>& lines, const char* field)
    {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->contains(field)) return (*it)[field];
        ADD_FAILURE() << "no line with " << field;
        return {};
    }
    // The tree of every dump of it, in order.
    static std::vector<json> trees(const std::vector<json>& lines)
    {
        std::vector<json> t;
        for (const auto& j : lines)
            if (j.contains("dump") && j["dump"].contains("trvConfQuv")) t.push_back(j["dump"]["trvConfQuv"]);
        return t;
    }
    // The entry key of a dumped tree.
    static json entryOf(const json& tree, const std::string& key)
    {
        for (const auto& e : tree["Nodes"])
            if (e["Key"] == key) return e;
        ADD_FAILURE() << "no entry " << key;
        return {};
    }
    std::string fileText() const { return inst.readFile(kIni); }

    form::ManualUiLoop loop;
    shell::QuvDiagDisplay display{loop};
};

const std::string kGlobal = "[GLOBAL]\r\nOkColor=3\r\nErrColor=2\r\nNRColor=5\r\nRobGroupColor=7\r\n"
                            "IconPath=DOVPATH\\Roboter\\Icons\r\nShowHideState=TRUE\r\n";

std::string typeSection(const std::string& code, const std::string& label1, const std::string& note)
{
    return "\r\n[NodeType" + code + "]\r\nICON=" + code + "\r\nLABEL1=" + label1 + "\r\nLABEL2=" + code + "\r\nNOTE=" + note +
           "\r\nHIDE=5,10\r\nVISSTATE=ZS,EN\r\n";
}

std::string configuration(const std::string& tpxNote = "pendant")
{
    return kGlobal + typeSection("TPX", "Teach pendant", tpxNote) + typeSection("PWR", "Power unit", "power") +
           typeSection("DOOR1", "Cell door", "door") + "\r\n[RoboName]\r\n1=Robot 1\r\n2=Robot 2\r\n";
}

// A 95-character note shows whole in the tree (the model keeps 49 for the tile); the operator's
// appended text is saved with all of it.
TEST_F(SaveConfScript, ANinetyFiveCharacterNoteIsWholeInTheTreeAndInTheFileWithWhatWasAppended)
{
    std::string note95 = "Enabling switch and emergency stop of the pendant at the operator side of cell 4";
    note95 += std::string(95 - note95.size() - 1, ' ') + ".";
    ASSERT_EQ(note95.size(), 95u);
    inst.writeFile(kIni, configuration(note95));
    const auto r = script("InitQuv -1\nShowConf\ndump trvConfQuv\nselect NOTE_TPX_VAL\nedit " + note95 +
                          " (rev 2)\nSaveConf\nsaveoutcome\nShowConf\ndump trvConfQuv\nmodel\n");
    const auto dumps = trees(r);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(entryOf(dumps[0], "NOTE_TPX_VAL")["Text"], note95);
    EXPECT_EQ(entryOf(dumps[1], "NOTE_TPX_VAL")["Text"], note95 + " (rev 2)");
    EXPECT_EQ(last(r, "saveOutcome")["name"], "saved");
    EXPECT_EQ(last(r, "cNodeIniData")[0]["NOTE"], note95.substr(0, 49));
    std::string expected = configuration(note95);
    ReplaceFirst(expected, "NOTE=" + note95, "NOTE=\"" + note95 + " (rev 2)\"");
    EXPECT_EQ(fileText(), expected);
}

// A label typed with double quotes comes back as typed after the save and a new start: in the
// model's record, on the tile and in the tree.
TEST_F(SaveConfScript, AQuotedLabelComesBackAsTypedInTheTreeAndOnTheTile)
{
    inst.writeFile(kIni, configuration());
    const std::string typed = "Door \"A\" op. side";
    script("InitQuv -1\nShowConf\nselect LABEL1_DOOR1_VAL\nedit " + typed + "\nSaveConf\n");
    // A new start of the program: a control of its own reads the file.
    const auto r = script("InitQuv -1\nmodel\ndump QuvDiagNode(3).Label1\nShowConf\ndump trvConfQuv\n");
    EXPECT_EQ(last(r, "cNodeIniData")[2]["LABEL1"], typed);
    bool tile = false;
    for (const auto& j : r)
        if (j.contains("dump") && j["dump"].contains("QuvDiagNode(3).Label1")) {
            EXPECT_EQ(j["dump"]["QuvDiagNode(3).Label1"]["Caption"], typed);
            tile = true;
        }
    EXPECT_TRUE(tile);
    ASSERT_FALSE(trees(r).empty());
    EXPECT_EQ(entryOf(trees(r).back(), "LABEL1_DOOR1_VAL")["Text"], typed);
    EXPECT_NE(fileText().find("LABEL1=\"\"Door \"A\" op. side\"\r\n"), std::string::npos) << fileText();
}

// A file without double quotes keeps its bytes: a save without edits leaves it as it is, and an
// edit changes its own line only.
TEST_F(SaveConfScript, AFileWithoutQuotesKeepsItsBytes)
{
    const std::string text = "; cell 4\r\n" + configuration();
    inst.writeFile(kIni, text);
    auto r = script("InitQuv -1\nShowConf\nSaveConf\nsaveoutcome\n");
    EXPECT_EQ(last(r, "saveOutcome")["name"], "saved");
    EXPECT_EQ(fileText(), text);
    r = script("InitQuv -1\nShowConf\nselect LABEL1_PWR_VAL\nedit Power unit 2\nSaveConf\n");
    std::string expected = text;
    ReplaceFirst(expected, "LABEL1=Power unit\r\n", "LABEL1=\"Power unit 2\"\r\n");
    EXPECT_EQ(fileText(), expected);
}

// The file deleted while the view is open (its folder kept): the save writes the whole
// configuration and says so; a new start finds everything it found before. A file missing since
// the start is not made from the tree: nothing is written, and the save and the error list say
// why.
TEST_F(SaveConfScript, ASaveAfterTheFileWasDeletedWritesTheWholeConfigurationOrNothingAndSaysWhich)
{
    const std::string note95(95, 'n');
    inst.writeFile(kIni, configuration(note95));
    auto r = more("InitQuv -1\nerrors\nShowConf\nselect LABEL2_PWR_VAL\nedit PWR 2\n");
    const json errorsAtStart = last(r, "cErrColl");
    fs::remove(inst.native(kIni));
    r = more("SaveConf\nsaveoutcome\nerrors\n");
    const json saved = last(r, "saveOutcome");
    EXPECT_EQ(saved["name"], "recreated");
    EXPECT_EQ(saved["saved"], true);
    EXPECT_EQ(saved["path"], inst.native(kIni).string());
    EXPECT_EQ(saved["text"], "QuvConfSavedAnew");  // the "keys" language: the key before its '|'
    EXPECT_EQ(last(r, "cErrColl"), errorsAtStart);  // nothing reported
    EXPECT_NE(fileText().find("NOTE=\"" + note95 + "\""), std::string::npos);
    EXPECT_NE(fileText().find("ShowHideState=\"TRUE\""), std::string::npos);

    r = script("InitQuv -1\nerrors\nmodel\n");  // a new start
    EXPECT_EQ(last(r, "cErrColl"), errorsAtStart);  // the icons only: no configuration report
    const json records = last(r, "cNodeIniData");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["NOTE"], note95.substr(0, 49));
    EXPECT_EQ(records[1]["LABEL2"], "PWR 2");
    for (const auto& rec : records) EXPECT_EQ(rec["VISSTATE"], "ZS,EN");
    EXPECT_EQ(last(r, "bShowHideState"), true);

    // Missing since the start: nothing is written.
    fs::remove(inst.native(kIni));
    r = script("InitQuv -1\nShowConf\nselect OkVal\nedit 4\nset cErrColl\nSaveConf\nsaveoutcome\nerrors\n");
    EXPECT_FALSE(fs::exists(inst.native(kIni)));
    const json notSaved = last(r, "saveOutcome");
    EXPECT_EQ(notSaved["name"], "not-saved");
    EXPECT_EQ(notSaved["saved"], false);
    EXPECT_EQ(notSaved["problem"], 2);
    EXPECT_EQ(notSaved["reason"], "QuvConfSaveNoConfig");
    EXPECT_EQ(last(r, "cErrColl"), json::array({"QuvConfSaveERR QuvConfSaveNoConfig", "QuvInternalERR7"}));
}

// F4 then F3: the tree opens as the operator left it, and the first Right arrow acts on the
// selected entry.
TEST_F(SaveConfScript, ReopeningTheTreeKeepsItsExpansionAndSelection)
{
    inst.writeFile(kIni, configuration());
    const auto r = script("InitQuv -1\nShowConf\nselect Global\nkey 39\nselect Color\nkey 39\nselect NodeTypes\nkey 39\n"
                          "select PWR\n"
                          "dump trvConfQuv\nCloseView\nShowConf\ndump trvConfQuv\nkey 39\ndump trvConfQuv\n");
    const auto dumps = trees(r);
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0]["SelectedItem"], "PWR");
    EXPECT_EQ(dumps[1]["SelectedItem"], "PWR");
    EXPECT_EQ(dumps[1]["Nodes"], dumps[0]["Nodes"]);  // texts, images and expansion
    for (const char* key : {"Root", "Global", "Color", "NodeTypes"}) EXPECT_EQ(entryOf(dumps[1], key)["Expanded"], true) << key;
    EXPECT_EQ(entryOf(dumps[1], "PWR")["Expanded"], false);
    // The first Right expands PWR.
    EXPECT_EQ(entryOf(dumps[2], "PWR")["Expanded"], true);
    EXPECT_EQ(dumps[2]["SelectedItem"], "PWR");
}

}  // namespace
}  // namespace quv
