// The configuration reader: ReadConfDat, GetConfData and GetColor over QUVDIAG.INI.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "circuit_fixture.h"
#include "platform/inifile.h"

namespace quv {
namespace {

using test::circuitWithNodes;
using test::Event;

// The files are written and removed through the test installation, which maps this Windows path to
// a native one; ReadIniString is given the path as it stands.
constexpr const char* kIni = "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI";
// Node type codes as a driver image carries them. The code picks the section the reader looks up:
// 15 leads to "NodeTypeTPX", 5 to "NodeTypeIF".
constexpr uint8_t kTPX = 15, kPWR = 10, kIF = 5, kDOOR1 = 6;
// The marker the model keeps for a key that the file lacks. It differs from the empty string,
// which is the answer for a key that is there but empty, or for a question GetConfData does not
// know.
const std::string kMissing(kMissingValue);

// ROBGROUPCOLOR is 9 here so that it can be told from 7, the number that applies when the key is
// absent. The text ends in a newline, so a section can be appended directly.
const std::string kGlobal =
    "[GLOBAL]\n"
    "OKCOLOR=3\n"
    "ERRCOLOR=2\n"
    "NRCOLOR=5\n"
    "ROBGROUPCOLOR=9\n"
    "ICONPATH=DOVPATH\\Roboter\\Icons\n"
    "ShowHideState=FALSE\n";

// A complete node-type section.
std::string section(const std::string& name, const std::string& icon, const std::string& hide = "5,10")
{
    // The name goes into the section header and the texts, the icon only into ICON. As records are
    // looked up by the ICON value, section("TPX", "A") is read for nodes of type TPX but found
    // under "A".
    return "[NodeType" + name + "]\nICON=" + icon + "\nLABEL1=" + name + " one\nLABEL2=" + name +
           " two\nNOTE=note of " + name + "\nHIDE=" + hide + "\nVISSTATE=EN\n";
}

// Takes out the first place where the line is followed by a newline. A line that does not occur
// leaves the text as it was, so callers must spell it exactly as the section builders do, value
// included.
std::string without(std::string text, const std::string& line)
{
    const auto p = text.find(line + "\n");
    if (p != std::string::npos) text.erase(p, line.size() + 1);
    return text;
}

// A test sets the nodes, writes the file and then reads. Calling nodes() again gives a new model
// with nothing read yet; calling only file() and read() again shows what a second read does to a
// model that already holds a configuration.
class ReadConfDat : public test::DiagnosisTest {
protected:
    // Nodes are numbered from 1 in the order given, and these numbers come back in the reports:
    // with {kTPX, kPWR, kTPX} a defect of the TPX section names nodes 1 and 3.
    void nodes(const std::vector<uint8_t>& types)
    {
        std::vector<DiagData> d;
        for (std::size_t i = 0; i < types.size(); ++i) d.push_back({static_cast<uint8_t>(i + 1), 0, 0, 0, 0, types[i]});
        model = circuitWithNodes(d);
        // The listener belongs to one model, so it has to be set again for each new one; otherwise
        // the reports would not reach the recorder.
        model->setListener(&events);
    }
    void file(const std::string& text) { inst.writeFile(kIni, text); }
    // Clearing first means that the recorded events are those of the latest read alone.
    bool read()
    {
        events.events.clear();
        return model->ReadConfDat();
    }
    // Gives the record's texts in their stored order: ICON, LABEL1, LABEL2, NOTE, HIDE, VISSTATE.
    std::vector<std::string> record(const std::string& icon) const
    {
        const auto& r = model->cNodeIniData.Item(icon);
        return {r.begin(), r.end()};
    }

    std::unique_ptr<QuvCircuit> model;
    test::RecordingListener events;
};

TEST_F(ReadConfDat, ReadsACompleteFile)
{
    nodes({kTPX, kPWR, kTPX});
    file(kGlobal + section("TPX", "TPX") + section("PWR", "PWR"));
    EXPECT_TRUE(read());
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(model->GetConfData("Global", "OkColor"), "3");
    EXPECT_EQ(model->GetConfData("Global", "ErrColor"), "2");
    EXPECT_EQ(model->GetConfData("Global", "NRColor"), "5");
    EXPECT_EQ(model->GetConfData("Global", "RobGroupColor"), "9");
    EXPECT_EQ(model->GetConfData("Global", "IconPath"), "DOVPATH\\Roboter\\Icons");
    EXPECT_FALSE(model->bShowHideState);
    // Three nodes of two types give two records, in the order in which the types first appear,
    // while iConfNode below counts all three nodes.
    ASSERT_EQ(model->cNodeIniData.Count(), 2);
    EXPECT_EQ(model->cNodeIniData.KeyOf(1), "TPX");
    EXPECT_EQ(model->cNodeIniData.KeyOf(2), "PWR");
    EXPECT_EQ(record("PWR"), (std::vector<std::string>{"PWR", "PWR one", "PWR two", "note of PWR", "5,10", "EN"}));
    EXPECT_EQ(model->iConfNode, 3);
    EXPECT_EQ(model->iRobNr, 1);
}

TEST_F(ReadConfDat, MissingFileReportsAndChangesNothing)
{
    nodes({kTPX});
    file(kGlobal + section("TPX", "TPX"));
    ASSERT_TRUE(read());
    // A successful read would set these to 1 and to the node count, so the odd values 4 and 9
    // prove that the failing read stops before it touches them.
    model->iRobNr = 4;
    model->iConfNode = 9;
    std::filesystem::remove(inst.native(kIni));
    EXPECT_FALSE(read());
    EXPECT_EQ(events.events, (std::vector<Event>{{7, -1}}));
    EXPECT_EQ(model->cNodeIniData.Count(), 1);
    EXPECT_EQ(model->GetConfData("GLOBAL", "OKCOLOR"), "3");
    EXPECT_EQ(model->iRobNr, 4);
    EXPECT_EQ(model->iConfNode, 9);
}

// The global section: each colour overwritten only by a text that converts, the robot-group
// colour optional, the others reported once together.
TEST_F(ReadConfDat, GlobalSection)
{
    // The expected outcome of one global section: the reports, then the values the model answers
    // afterwards. "0" for ok and "7" for rob are what a new model shows when the file gives no
    // usable number.
    struct Case {
        const char* name;
        std::string global;
        std::vector<Event> reports;
        const char* ok;
        const char* rob;
        std::string iconPath;
        bool showHide;
    };
    // An absent required key is reported, but a text that does not convert is not: "abc" and
    // 40000, which is above 32767, leave the colour at 0 in silence. 2.5 rounds to the even 2, and
    // -1 is accepted. Two absent keys still make one report. Only the word true, in any case,
    // switches ShowHideState on; "1" does not.
    const Case cases[] = {
        {"without ROBGROUPCOLOR", without(kGlobal, "ROBGROUPCOLOR=9"), {}, "3", "7", "DOVPATH\\Roboter\\Icons", false},
        {"without OKCOLOR", without(kGlobal, "OKCOLOR=3"), {{3, -1}}, "0", "9", "DOVPATH\\Roboter\\Icons", false},
        {"OKCOLOR=abc", "[GLOBAL]\nOKCOLOR=abc\nERRCOLOR=2\nNRCOLOR=5\nICONPATH=x\nShowHideState=true\n", {}, "0", "7", "x", true},
        {"fraction, half to even", "[global]\nOkColor=2.5\nERRCOLOR=2\nNRCOLOR=5\nICONPATH=x\nShowHideState=True\n", {}, "2", "7", "x", true},
        {"beyond 16 bits", "[GLOBAL]\nOKCOLOR=40000\nERRCOLOR=2\nNRCOLOR=5\nICONPATH=x\nShowHideState=1\n", {}, "0", "7", "x", false},
        {"without ICONPATH and ShowHideState", "[GLOBAL]\nOKCOLOR=-1\nERRCOLOR=2\nNRCOLOR=5\n", {{3, -1}}, "-1", "7", kMissing, false},
    };
    for (const auto& c : cases) {
        // A new model per case, so that no colour is carried over from the case before.
        nodes({kTPX});
        file(c.global + section("TPX", "TPX"));
        EXPECT_TRUE(read()) << c.name;
        EXPECT_EQ(events.events, c.reports) << c.name;
        EXPECT_EQ(model->GetConfData("GLOBAL", "OKCOLOR"), c.ok) << c.name;
        EXPECT_EQ(model->GetConfData("GLOBAL", "ROBGROUPCOLOR"), c.rob) << c.name;
        EXPECT_EQ(model->GetConfData("GLOBAL", "ICONPATH"), c.iconPath) << c.name;
        EXPECT_EQ(model->bShowHideState, c.showHide) << c.name;
    }
}

TEST_F(ReadConfDat, ColourThatStopsConvertingKeepsThePreviousNumber)
{
    // Called once only: both reads must go to the same model for there to be a previous number to
    // keep.
    nodes({kTPX});
    file(kGlobal + section("TPX", "TPX"));
    ASSERT_TRUE(read());
    file("[GLOBAL]\nOKCOLOR=abc\nICONPATH=y\nShowHideState=TRUE\n" + section("TPX", "TPX"));
    read();
    EXPECT_EQ(events.events, (std::vector<Event>{{3, -1}}));  // ERRCOLOR and NRCOLOR are gone
    EXPECT_EQ(model->GetConfData("GLOBAL", "OKCOLOR"), "3");
    EXPECT_EQ(model->GetConfData("GLOBAL", "ERRCOLOR"), "2");
    // The robot-group colour does not keep its previous 9: without the key it goes back to 7,
    // unlike ERRCOLOR above, which is just as absent but stays 2.
    EXPECT_EQ(model->GetConfData("GLOBAL", "ROBGROUPCOLOR"), "7");
    EXPECT_EQ(model->GetConfData("GLOBAL", "ICONPATH"), "y");
    EXPECT_TRUE(model->bShowHideState);
}

TEST_F(ReadConfDat, IncompleteNodeSectionIsReportedForEveryNodeOfItsType)
{
    // HIDE is left out of this list because its absence is accepted, as the end of the test shows.
    for (const char* key : {"ICON=TPX", "LABEL1=TPX one", "LABEL2=TPX two", "NOTE=note of TPX", "VISSTATE=EN"}) {
        nodes({kTPX, kPWR, kTPX});
        file(kGlobal + without(section("TPX", "TPX"), key) + section("PWR", "PWR"));
        EXPECT_FALSE(read()) << key;
        // The second number of an event is the node, and both TPX nodes are named. Node 2 has its
        // own complete section and stays out of the reports, yet the read as a whole answers
        // false.
        EXPECT_EQ(events.events, (std::vector<Event>{{4, 1}, {4, 3}})) << key;
    }
    // The record keeps the marker where the key is missing.
    nodes({kTPX});
    file(kGlobal + without(section("TPX", "TPX"), "LABEL1=TPX one"));
    read();
    EXPECT_EQ(model->GetConfData("NODE", "LABEL1", "TPX"), kMissing);
    // A missing HIDE is no defect.
    file(kGlobal + without(section("TPX", "TPX"), "HIDE=5,10"));
    EXPECT_TRUE(read());
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(model->GetConfData("NODE", "HIDE", "TPX"), kMissing);
}

TEST_F(ReadConfDat, HideListCheckReportsEachBadEntryAndKeepsTheText)
{
    struct Case {
        std::string hide;
        int reports;
    };
    // An entry is bad when it gives 0 or no number, so "0.4" is reported because it rounds to 0,
    // while "-2" passes. Empty entries are not reported, and neither is the 0 behind one in
    // "1,,0". In "\"5,0" the quote goes first, which leaves 5 and 0 and so one report, not two.
    const Case cases[] = {
        {"6,7,10,11", 0}, {"6,x,10", 1}, {"0", 1}, {"", 0}, {",5", 0}, {"x,0,y", 3}, {"1,,0", 0},
        {" 3 , 4 ", 0}, {"-2", 0}, {"0.4", 1}, {"&H5", 1},
        // A leading number beyond 16 bits is no state number and is reported.
        {"70000", 1}, {"32767", 0}, {"\"5,0", 1},
    };
    for (const auto& c : cases) {
        // TPX is put second so that the expected node number 2 cannot be mistaken for a fixed 1.
        nodes({kPWR, kTPX});
        file(kGlobal + section("TPX", "TPX", c.hide) + section("PWR", "PWR"));
        // Bad entries are reported without making the read fail, unlike a missing key.
        EXPECT_TRUE(read()) << c.hide;
        EXPECT_EQ(events.events, std::vector<Event>(static_cast<std::size_t>(c.reports), Event{4, 2})) << c.hide;
        std::string stored = c.hide;
        // The expected text follows the reader's rule: the first quote goes, then the outer
        // blanks. " 3 , 4 " becomes "3 , 4", with its inner blanks kept.
        ReplaceFirst(stored, "\"", "");
        EXPECT_EQ(model->GetConfData("NODE", "Hide", "TPX"), std::string(trimBlanks(stored))) << c.hide;
    }
}

TEST_F(ReadConfDat, TextsLoseTheirFirstQuoteAndAre49CharactersAtMost)
{
    nodes({kTPX});
    const std::string sixty(60, 'L');
    file(kGlobal + "[NodeTypeTPX]\nICON=\"TP\"X\"\nLABEL1=" + sixty + "\nLABEL2=a\"b\"c\nNOTE=\"quoted note\"\n"
                   "HIDE=5\nVISSTATE=\"EN\"x\n");
    ASSERT_TRUE(read());
    // A pair of quotes around the whole value goes first, and then the labels, note, hide list and
    // state lose one more leading or inner quote. So a"b"c gives ab"c, while ICON loses just its
    // outer pair and keeps the quote in TP"X.
    EXPECT_EQ(record("TP\"X"), (std::vector<std::string>{"TP\"X", std::string(49, 'L'), "ab\"c", "quoted note", "5", "EN\"x"}));
}

// Beside the records (49 characters, for the tiles) the model keeps the same texts whole, by the
// same rules otherwise: for the configuration view, and for a file written anew.
TEST_F(ReadConfDat, TheTextsAreAlsoKeptWhole)
{
    nodes({kTPX, kIF});
    const std::string note(95, 'n');
    const std::string path = "DOVPATH\\" + std::string(60, 'p');
    file("[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nNRCOLOR=5\nICONPATH=" + path + "\nShowHideState= \"tRuE\" \n"
         "[NodeTypeTPX]\nICON=TPX\nLABEL1=\"\"Door \"A\" " + std::string(50, 'd') + "\"\nLABEL2=  two  \nNOTE=" + note +
         "\nHIDE=\"5,10\"\nVISSTATE=\"EN\"x\n" + section("IF", "IFB") +
         "[NodeTypeIFB]\nNOTE=\"" + std::string(70, 'i') + "\"\n");
    ASSERT_TRUE(read());
    // LABEL1 is written with an outer pair of quotes and a further one in front. The pair goes,
    // then the first quote left, and the quotes around A survive. The result has 9 + 50 = 59
    // characters, too long for a record.
    const std::string label = "Door \"A\" " + std::string(50, 'd');
    struct Case { const char* section; const char* type; const char* node; std::string whole; std::string read; };
    const Case cases[] = {
        {"Global", "IconPath", "", path, path.substr(0, 49)},
        {"GLOBAL", "ShowHideState", "", "tRuE", ""},  // GetConfData knows no ShowHideState
        {"global", "okcolor", "", "3", "3"},
        {"NODE", "LABEL1", "TPX", label, label.substr(0, 48)},  // the leading quote counts in the 49
        {"Node", "label2", "tpx", "two", "two"},
        {"NODE", "NOTE", "TPX", note, note.substr(0, 49)},
        {"NODE", "HIDE", "TPX", "5,10", "5,10"},
        {"NODE", "VISSTATE", "TPX", "EN\"x", "EN\"x"},
        {"NODE", "NOTE", "IFB", std::string(70, 'i'), std::string(49, 'i')},  // the saved section first
        {"NODE", "LABEL1", "IFB", "IF one", "IF one"},                         // then the reader's
        {"NODE", "ICON", "PWR", "", ""},
        {"NODE", "ICON", "", "", ""},
        {"Robots", "1", "", "", ""},
    };
    // Both questions are put to the same read, so a difference between the columns comes from the
    // 49-character cut or from a key that GetConfData does not answer.
    for (const auto& c : cases) {
        EXPECT_EQ(model->GetConfDataWhole(c.section, c.type, c.node), c.whole) << c.section << " " << c.type;
        EXPECT_EQ(model->GetConfData(c.section, c.type, c.node), c.read) << c.section << " " << c.type;
    }
    // The flag ignores case, although the whole text above keeps the file's spelling "tRuE".
    EXPECT_TRUE(model->bShowHideState);
    EXPECT_EQ(model->GetConfDataWhole("NODE", "NOTE", "TPX"), note);

    // A key the file lacks keeps the marker, whole as in the record.
    file(without(kGlobal, "ShowHideState=FALSE") + without(section("TPX", "TPX"), "VISSTATE=EN") + section("IF", "IFB"));
    read();
    EXPECT_EQ(model->GetConfDataWhole("GLOBAL", "ShowHideState"), kMissing);
    EXPECT_EQ(model->GetConfDataWhole("NODE", "VISSTATE", "TPX"), kMissing);
}

TEST_F(ReadConfDat, AModelHoldsAConfigurationOnceItReadTheFile)
{
    nodes({kTPX});
    // The flag tells whether a read has ever found the file, not how the latest one went, so a
    // false answer from ReadConfDat does not mean that the model is empty.
    EXPECT_FALSE(model->hasConfiguration());
    EXPECT_FALSE(read());  // no file
    EXPECT_FALSE(model->hasConfiguration());
    file(kGlobal + section("TPX", "TPX"));
    EXPECT_TRUE(read());
    EXPECT_TRUE(model->hasConfiguration());
    std::filesystem::remove(inst.native(kIni));
    EXPECT_FALSE(read());
    EXPECT_TRUE(model->hasConfiguration());  // what it read stays
    EXPECT_EQ(model->GetConfDataWhole("NODE", "LABEL1", "TPX"), "TPX one");
}

// The writer's side of the reader's quote rule: whatever the text, the value written for it
// reads back as the text, for every key of a node type's section.
TEST_F(ReadConfDat, ValueToWriteReadsBackAsTheText)
{
    struct Case { const char* section; const char* key; std::string text; std::string written; };
    // The text is put between quotes. If it holds a quote itself and the key is LABEL1, LABEL2,
    // NOTE, HIDE or VISSTATE of a node type, one more goes in front for the reader to drop: end"
    // is written as ""end"", loses its outer pair to become "end", and then its first quote to
    // become end" again. Section and key are matched without regard to case.
    const Case cases[] = {
        {"NodeTypeTPX", "LABEL1", "Door \"A\" op. side", "\"\"Door \"A\" op. side\""},
        {"nodetypeTPX", "label2", "\"", "\"\"\"\""},
        {"NodeTypeTPX", "NOTE", "end\"", "\"\"end\"\""},
        {"NodeTypeTPX", "HIDE", "5,\"6\"", "\"\"5,\"6\"\""},
        {"NodeTypeTPX", "VISSTATE", "\"EN\"", "\"\"\"EN\"\""},
        {"NodeTypeTPX", "LABEL1", "no quote", "\"no quote\""},  // the bytes as ever
        {"NodeTypeTPX", "LABEL1", "", "\"\""},
        {"NodeTypeTPX", "ICON", "T\"X", "\"T\"X\""},           // the reader keeps every quote of these
        {"GLOBAL", "IconPath", "C:\\\"x\"", "\"C:\\\"x\"\""},
        {"RoboName", "1", "Robot \"1\"", "\"Robot \"1\"\""},
        {"GLOBAL", "NOTE", "a\"b", "\"a\"b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(QuvCircuit::valueToWrite(c.section, c.key, c.text), c.written) << c.key << " " << c.text;

    nodes({kTPX});
    const std::vector<std::string> texts = {"Door \"A\" op. side", "\"", "\"\"", "a\"", "\"b\"", "plain"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const char* key = i % 2 ? "LABEL2" : "LABEL1";
        // Only ICON and one label are written, so the section is incomplete and read() answers
        // false; its result is therefore not checked. The texts are short enough for record and
        // whole text to agree.
        file(kGlobal + "[NodeTypeTPX]\nICON=TPX\n" + key + "=" + QuvCircuit::valueToWrite("NodeTypeTPX", key, texts[i]) + "\n");
        read();
        EXPECT_EQ(model->GetConfData("NODE", key, "TPX"), texts[i]);
        EXPECT_EQ(model->GetConfDataWhole("NODE", key, "TPX"), texts[i]);
    }
}

TEST_F(ReadConfDat, FirstNodeOfAnIconValueGivesTheRecord)
{
    nodes({kPWR, kTPX, kDOOR1, kPWR});
    // Two types share the ICON value "A". Node 1 is a PWR, so its section fills the record, and
    // the TPX node that follows does not overwrite it.
    file(kGlobal + section("TPX", "A") + section("PWR", "A") + section("DOOR1", "B"));
    ASSERT_TRUE(read());
    ASSERT_EQ(model->cNodeIniData.Count(), 2);
    EXPECT_EQ(model->GetConfData("NODE", "LABEL1", "A"), "PWR one");
    EXPECT_EQ(model->GetConfData("NODE", "LABEL1", "B"), "DOOR1 one");
    // Every read starts from scratch.
    nodes({kTPX});
    file(kGlobal + section("TPX", "C"));
    ASSERT_TRUE(read());
    EXPECT_EQ(model->cNodeIniData.Count(), 1);
    EXPECT_EQ(model->GetConfData("NODE", "ICON", "A"), "");
}

TEST_F(ReadConfDat, UnknownTypeCodesReadTheOptionSection)
{
    // Only the low four bits select the type: 0x1B gives 11, which is OPT, and 0xF6 gives 6, which
    // is DOOR1. Code 3 falls back to OPT as well, so three nodes end in two records.
    nodes({3, 0x1B, 0xF6});  // code 3 is no type; higher bits do not count
    file(kGlobal + section("OPT", "OPT") + section("DOOR1", "DOOR1"));
    EXPECT_TRUE(read());
    EXPECT_EQ(model->cNodeIniData.Count(), 2);
    EXPECT_EQ(model->GetConfData("node", "label2", "opt"), "OPT two");
}

// Node type 5 is read from "NodeTypeIF" but the view saves its edits under "NodeTypeIFB"
// (its ICON value): keys found there win, the others still come from "NodeTypeIF".
TEST_F(ReadConfDat, NodeTypeFiveReadsTheSavedSectionFirst)
{
    // Without a saved section, all keys come from "NodeTypeIF", but the record is already filed
    // under "IFB", its ICON value.
    nodes({kIF});
    file(kGlobal + section("IF", "IFB"));
    ASSERT_TRUE(read());
    EXPECT_EQ(record("IFB"), (std::vector<std::string>{"IFB", "IF one", "IF two", "note of IF", "5,10", "EN"}));

    file(kGlobal + section("IF", "IFB") + "[NodeTypeIFB]\nICON=\"IFB\"\nLABEL1=\"edited\"\nLABEL2=\"IF two\"\n"
                                          "NOTE=\"\"\nHIDE=\"0\"\n");
    EXPECT_TRUE(read());
    EXPECT_EQ(events.events, (std::vector<Event>{{4, 1}}));  // the saved hide list holds a 0
    // The choice is made key by key. NOTE is present but empty in the saved section and still wins
    // over "note of IF"; VISSTATE is absent there, so EN comes from "NodeTypeIF".
    EXPECT_EQ(record("IFB"), (std::vector<std::string>{"IFB", "edited", "IF two", "", "0", "EN"}));
}

TEST_F(ReadConfDat, AHandEditBetweenTwoReadsIsSeen)
{
    nodes({kTPX});
    file(kGlobal + section("TPX", "TPX"));
    ASSERT_TRUE(read());
    std::string edited = kGlobal + section("TPX", "TPX");
    // One digit replaces another, so neither the file's size nor a time stamp in whole seconds
    // needs to change. A reader that relied on these to reuse its earlier content would still
    // answer 3.
    edited.replace(edited.find("OKCOLOR=3"), 9, "OKCOLOR=4");  // same size, same second
    file(edited);
    ASSERT_TRUE(read());
    EXPECT_EQ(model->GetConfData("GLOBAL", "OKCOLOR"), "4");
}

TEST_F(ReadConfDat, GetConfDataAnswersOnlyWhatItKnows)
{
    nodes({kTPX});
    file(kGlobal + section("TPX", "TPX"));
    ASSERT_TRUE(read());
    struct Case { const char* section; const char* type; const char* node; std::string value; };
    // A question outside the known names is answered with an empty string, not with the
    // missing-key marker. Section, key and node are matched in any case, but a global key asked
    // under "NODE", or a node key under "Global", is not found, and the file's own header
    // "NodeTypeTPX" is no name for "NODE".
    const Case cases[] = {
        {"global", "okcolor", "", "3"}, {"GLOBAL", "OKCOLOR", "", "3"}, {"Global", "ShowHideState", "", ""},
        {"Global", "LABEL1", "TPX", ""}, {"Node", "Icon", "tpx", "TPX"}, {"NODE", "VISSTATE", "TPX", "EN"},
        {"NODE", "ICON", "PWR", ""}, {"NODE", "ICON", "", ""}, {"NODE", "OKCOLOR", "TPX", ""},
        {"NodeTypeTPX", "ICON", "TPX", ""}, {"", "", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(model->GetConfData(c.section, c.type, c.node), c.value) << c.section << " " << c.type;
}

// The example installation configures every node type completely, under the lookup codes the
// layout asks for, and names two robots.
TEST_F(ReadConfDat, ExampleInstallationIsComplete)
{
    std::ifstream in(QUVDIAG_SOURCE_DIR "/examples/sim/c/DOV/Roboter/Init/QUVDIAG.INI", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that could not open the example gives an empty text, so a wrong source folder stops
    // the test here rather than as a puzzling read failure.
    ASSERT_FALSE(text.empty());
    // An output stream does not create folders, so this one must exist before the copy is written.
    std::filesystem::create_directories(inst.native("C:\\DOV\\Roboter\\Init"));
    // The temporary stream closes at the end of the statement, so the copy is complete before the
    // read. Binary mode on both sides keeps the line ends as they are in the example.
    std::ofstream(inst.native(kIni), std::ios::binary) << text;
    // Nine different types, one node each, in the order in which the icons are expected below.
    nodes({15, 10, 14, 5, 11, 8, 9, 6, 7});
    EXPECT_TRUE(read());
    EXPECT_TRUE(events.events.empty());
    std::vector<std::string> icons;
    // Position 0 of a record is its ICON text.
    for (const auto& r : model->cNodeIniData) icons.push_back(r.value[0]);
    EXPECT_EQ(icons, (std::vector<std::string>{"TPX", "PWR", "XSB", "IFB", "OPT", "GPB", "CHK", "DOOR1", "DOOR2"}));
    std::string name;
    EXPECT_TRUE(ReadIniString(kIni, "RoboName", "1", name));
    EXPECT_TRUE(ReadIniString(kIni, "RoboName", "2", name));
    // The name that is not there proves that the two answers above come from the file and are not
    // given for just any key.
    EXPECT_FALSE(ReadIniString(kIni, "RoboName", "3", name));
}

TEST(GetColor, PaletteAndNumbersOutsideIt)
{
    // The position is the colour number. The last entry repeats the one at 7, which is checked
    // once more below so that the repetition is not taken for a slip.
    const int32_t palette[16] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
                                 0x808080, 0xC0C0C0, 0x0000C0, 0x008000, 0x800000, 0x0040C0, 0xC000C0, 0xFFFF00};
    for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(QuvCircuit::GetColor(n), palette[n]) << n;
    EXPECT_EQ(QuvCircuit::GetColor(15), QuvCircuit::GetColor(7));
    // A number outside 0 to 15 is handed back unchanged, so 20 stays 20. The cast makes 0x80000005
    // a negative int32_t, which, like -1, must not be used as a position in the palette.
    for (int32_t n : {16, -1, 20, static_cast<int32_t>(0x80000005)}) EXPECT_EQ(QuvCircuit::GetColor(n), n) << n;
}

}  // namespace
}  // namespace quv
