// Saving the configuration: which entries go where, in which order, quoted; what a save keeps
// (unedited keys byte for byte, edited texts as entered); failed writes; reading the file
// again; one replacement per save, and a save cut off before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "config_fixture.h"
#include "platform/inifile.h"
#include "support/text.h"

namespace quv {
namespace {

namespace fs = std::filesystem;
constexpr uint8_t kTPX = 15, kPWR = 10, kIF = 5;

// Section/key -> value of an INI text, names upper-cased (sections and keys match so).
std::map<std::string, std::string> entriesOf(const std::string& text)
{
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[")) section = toUpperAscii(line.substr(1, line.find(']') - 1));
        else if (const auto eq = line.find('='); eq != std::string::npos) m.emplace(section + "/" + toUpperAscii(line.substr(0, eq)), line.substr(eq + 1));
    }
    return m;
}

class SaveConf : public test::ConfigTest {
protected:
    ~SaveConf() override { platform::setBeforeRenameHook({}); }
    // Everything the model read, as text.
    std::vector<std::string> settings()
    {
        std::vector<std::string> s;
        for (const char* k : {"OKCOLOR", "ERRCOLOR", "NRCOLOR", "ROBGROUPCOLOR", "ICONPATH"}) s.push_back(model().GetConfData("GLOBAL", k));
        for (const auto& r : model().cNodeIniData) s.insert(s.end(), r.value.begin(), r.value.end());
        return s;
    }
    // The value as the INI engine reads it, whole: no buffer limit, none of the model's rules.
    std::string engineValue(const std::string& section, const std::string& key)
    {
        return platform::GetPrivateProfileString(section, key, kMissingValue, 1 << 20, inst.native(kIni));
    }
    // Counts the replacements of the file.
    void countReplacements()
    {
        platform::setBeforeRenameHook([this](const fs::path&) { ++replacements; });
    }
    // Names in the folder of the file other than the file itself.
    std::vector<std::string> othersInFolder()
    {
        std::vector<std::string> names;
        const fs::path ini = inst.native(kIni);
        for (const auto& e : fs::directory_iterator(ini.parent_path()))
            if (e.path().filename() != ini.filename()) names.push_back(e.path().filename().string());
        return names;
    }
    int replacements = 0;
};

TEST_F(SaveConf, AnUneditedSaveKeepsEveryLineAndAddsTheMissingKeysInTreeOrder)
{
    nodes({kTPX, kPWR});
    // Missing keys on purpose: the tree shows what the model holds for them, and saving adds them.
    file("[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nIconPath=x\nShowHideState=TRUE\n"
         "[NodeTypeTPX]\nICON=TPX\nLABEL1=one\nLABEL2=two\nNOTE=n\nVISSTATE=EN\n"
         "[NodeTypePWR]\nICON=PWR\nLABEL1=p1\nLABEL2=p2\nNOTE=\nHIDE=9\nVISSTATE=AN\n"
         "[RoboName]\n1=Robot 1\n2=Robot 2\n");
    open();
    const auto before = settings();
    const auto treeBefore = keys();
    countReplacements();
    view.SaveConf();
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(fileText(),
              "[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nIconPath=x\nShowHideState=TRUE\nNRColor=\"0\"\nRobGroupColor=\"7\"\n"
              "[NodeTypeTPX]\nICON=TPX\nLABEL1=one\nLABEL2=two\nNOTE=n\nVISSTATE=EN\nHIDE=\"" +
                  std::string(kMissingValue) + "\"\n"
                  "[NodeTypePWR]\nICON=PWR\nLABEL1=p1\nLABEL2=p2\nNOTE=\nHIDE=9\nVISSTATE=AN\n"
                  "[RoboName]\n1=Robot 1\n2=Robot 2\n");
    EXPECT_TRUE(sentErrors.empty());
    // The model read the file again: the same settings, the same tree; the HIDE that was
    // missing now holds the marker's text, which reads as missing again.
    EXPECT_EQ(settings(), before);
    view.ShowConf("Nothing");
    EXPECT_EQ(keys(), treeBefore);

    // Now that every key is there, a save without edits leaves the file as it is, unreplaced.
    const std::string complete = fileText();
    view.SaveConf();
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(fileText(), complete);
}

// What the model reads is cut at 49 characters and loses a label's or note's first double
// quote; the tree shows texts whole, and a save keeps every line it did not change. A hand-kept
// file: CR LF, comments, a blank line, blanks around '=', quoted and unquoted values, texts
// beyond 49 characters.
TEST_F(SaveConf, OneEditChangesOneLineAndLongOrQuotedTextsSurviveRepeatedSaves)
{
    nodes({kTPX});
    const std::string longNote = std::string(70, 'n') + " end of the note";
    const std::string longPath = "DOVPATH\\Icons\\" + std::string(60, 'p');
    const std::string longRobot = std::string(55, 'r') + " tail";
    const std::string head = "; QUVDIAG.INI of cell 4\r\n"
                             "[GLOBAL]\r\nOKCOLOR = 3\r\nERRCOLOR=\"2\"\r\nNRCOLOR=5\r\nROBGROUPCOLOR=7\r\n"
                             "ICONPATH=" + longPath + "\r\nShowHideState=FALSE\r\n\r\n"
                             "[NodeTypeTPX]\r\nICON=TPX\r\n";
    const std::string tail = "LABEL2=\"He said \"stop\" and \"go\" twice\"\r\n"
                             "NOTE=" + longNote + "\r\nHIDE = 5,10\r\nVISSTATE=EN\r\n"
                             "; robots\r\n[RoboName]\r\n1='" + longRobot + "'\r\n";
    file(head + "LABEL1=TPX one\r\n" + tail);
    open();
    ASSERT_EQ(entry("NOTE_TPX_VAL").Text, longNote);
    ASSERT_EQ(model().GetConfData("NODE", "NOTE", "TPX"), longNote.substr(0, 49));
    // Written by hand without the writer's leading quote: the reader's rule drops the first.
    ASSERT_EQ(entry("LABEL2_TPX_VAL").Text, "He said stop\" and \"go\" twice");

    edit("LABEL1_TPX_VAL", "edited");
    countReplacements();
    view.SaveConf();
    const std::string expected = head + "LABEL1=\"edited\"\r\n" + tail;
    EXPECT_EQ(fileText(), expected);
    EXPECT_EQ(replacements, 1);
    EXPECT_TRUE(sentErrors.empty());
    EXPECT_EQ(model().GetConfData("NODE", "LABEL1", "TPX"), "edited");

    // Open, save, again and again: nothing is lost or added.
    for (int round = 0; round < 3; ++round) {
        view.ShowConf("Nothing");
        view.SaveConf();
        EXPECT_EQ(fileText(), expected) << "round " << round;
    }
    EXPECT_EQ(engineValue("NodeTypeTPX", "NOTE"), longNote);
    EXPECT_EQ(engineValue("RoboName", "1"), longRobot);
    EXPECT_EQ(engineValue("GLOBAL", "IconPath"), longPath);
}

// An edited text comes back from the file as the operator entered it: in the tree whole, and in
// the model's records within their 49 characters. The writer encloses it in double quotes, and
// the engine's reader takes off that pair and nothing else; the model's reader also drops a
// note's first double quote, so a note that holds one is written with one more in front. Blanks
// at either end reach the file, but every reading trims them.
TEST_F(SaveConf, EditedTextsReadBackAsEntered)
{
    struct Case {
        const char* name;
        std::string text;
        bool trimmed;  // blanks or tabs at an end: the readings show it trimmed
    };
    const Case cases[] = {
        {"inner quotes", "say \"hi\" twice", false},
        {"quoted whole", "\"quoted\"", false},
        {"a quote alone", "\"", false},
        {"a quote at the end", "5\"", false},
        {"single quotes", "'single'", false},
        {"semicolons", "a;b ; c", false},
        {"a comment's start", "; not a comment", false},
        {"a hash", "# not a comment either", false},
        {"a header's look", "[NodeTypeTPX]", false},
        {"equals signs", "x = y = z", false},
        {"blanks at both ends", "  two blanks each side  ", true},
        {"a tab first", "\tindented", true},
        {"one blank", " ", true},
        {"empty", "", false},
        {"letters of the codec", "Gr\xC3\xB6\xC3\x9F" "e \xC2\xB0" "C", false},
        {"49 characters", std::string(49, 'x'), false},
        {"60 characters", std::string(50, 'y') + " and more", false},
        {"500 characters", std::string(500, 'z'), false},
    };
    struct Target {
        const char* entry;
        const char* section;
        const char* key;
        bool inModel;      // a setting of the model's records (robot names are not)
        bool dropsAQuote;  // the model's reader drops its first double quote
    };
    const Target targets[] = {{"NOTE_TPX_VAL", "NodeTypeTPX", "NOTE", true, true}, {"R_1", "RoboName", "1", false, false}};
    for (const Target& target : targets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(target.entry) + ": " + c.name);
            nodes({kTPX});
            file(test::configuration({{"TPX", "TPX"}}, {1, 2}));
            open();
            auto others = entriesOf(fileText());
            edit(target.entry, c.text);
            view.SaveConf();
            EXPECT_TRUE(sentErrors.empty());
            // In the file: the text as entered, with a leading quote where the reader drops one.
            const bool extraQuote = target.dropsAQuote && c.text.find('"') != std::string::npos;
            EXPECT_EQ(engineValue(target.section, target.key), (extraQuote ? "\"" : "") + c.text);
            // The file stays a plain profile file: every other entry as it was.
            auto now = entriesOf(fileText());
            const std::string k = toUpperAscii(std::string(target.section) + "/" + target.key);
            EXPECT_EQ(now.at(k), (extraQuote ? "\"\"" : "\"") + c.text + "\"");
            now.erase(k);
            others.erase(k);
            EXPECT_EQ(now, others);

            const std::string shown(c.trimmed ? trimBlanks(c.text) : std::string_view(c.text));
            if (target.inModel) {
                EXPECT_EQ(model().GetConfData("NODE", target.key, "TPX"), utf8Left(shown, 49));
            }
            view.ShowConf("Nothing");
            EXPECT_EQ(entry(target.entry).Text, shown);
        }
    }
}

// A text that cannot be one line of the file is refused alone: the other edits are saved, one
// report follows.
TEST_F(SaveConf, ATextWithALineBreakIsNotWrittenButTheOthersAre)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    open();
    edit("NOTE_TPX_VAL", "two\nlines");
    edit("LABEL1_TPX_VAL", "fine");
    countReplacements();
    view.SaveConf();
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(sentErrors, (std::vector<test::Event>{{101, 10}}));
    const auto e = entriesOf(fileText());
    EXPECT_EQ(e.at("NODETYPETPX/NOTE"), "note TPX");
    EXPECT_EQ(e.at("NODETYPETPX/LABEL1"), "\"fine\"");
}

// A text is written inside the quotes as it is; only a text holding a double quote, for a key
// whose first double quote the reader drops, gets one more in front.
TEST_F(SaveConf, EditedTextsAreWrittenInsideTheQuotes)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    open();
    edit("LABEL1_TPX_VAL", "");
    edit("LABEL2_TPX_VAL", "Door \"A\" op. side");
    edit("NOTE_TPX_VAL", "say \"hi\" twice");
    edit("HIDE_TPX_VAL", "5,10");
    edit("DOVPATH\\Icons", "D:\\\"Icons\"");
    edit("OkVal", "abc");
    edit("R_1", "Robot \"1\"");
    view.SaveConf();
    const auto e = entriesOf(fileText());
    EXPECT_EQ(e.at("NODETYPETPX/LABEL1"), "\"\"");
    EXPECT_EQ(e.at("NODETYPETPX/LABEL2"), "\"\"Door \"A\" op. side\"");
    EXPECT_EQ(e.at("NODETYPETPX/NOTE"), "\"\"say \"hi\" twice\"");
    EXPECT_EQ(e.at("NODETYPETPX/HIDE"), "5,10");  // unedited: the line as it was
    EXPECT_EQ(e.at("GLOBAL/ICONPATH"), "\"D:\\\"Icons\"\"");
    EXPECT_EQ(e.at("GLOBAL/OKCOLOR"), "\"abc\"");
    EXPECT_EQ(e.at("ROBONAME/1"), "\"Robot \"1\"\"");
    EXPECT_EQ(model().GetConfData("NODE", "LABEL1", "TPX"), "");
    EXPECT_EQ(model().GetConfData("NODE", "LABEL2", "TPX"), "Door \"A\" op. side");
    EXPECT_EQ(model().GetConfData("NODE", "NOTE", "TPX"), "say \"hi\" twice");
    EXPECT_EQ(model().GetConfData("GLOBAL", "ICONPATH"), "D:\\\"Icons\"");
    EXPECT_EQ(model().iRobNr, 1);
}

TEST_F(SaveConf, NoRobotNamesNoneWritten)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {}));
    open();
    edit("LABEL1_TPX_VAL", "edited");
    view.SaveConf();
    EXPECT_EQ(entriesOf(fileText()).count("ROBONAME/1"), 0u);
    EXPECT_EQ(model().iRobNr, 1);
}

TEST_F(SaveConf, NothingToWriteStillReadsTheFileAgain)
{
    struct Case { const char* name; std::vector<uint8_t> types; bool openView; };
    const Case cases[] = {{"empty tree: the view was never built", {kTPX}, false}, {"no nodes, no robots", {}, true}};
    for (const auto& c : cases) {
        nodes(c.types);
        file(test::configuration({{"TPX", "TPX"}}, {}));
        tree().Clear();
        if (c.openView) open();
        file(test::configuration({{"TPX", "TPX"}}, {}));  // as it was before the view
        const std::string before = fileText();
        model().iRobNr = 9;
        view.SaveConf();
        // The global values are unedited and all there: nothing changes either way.
        EXPECT_EQ(fileText(), before) << c.name;
        EXPECT_EQ(model().iRobNr, 1) << c.name;
        EXPECT_TRUE(sentErrors.empty()) << c.name;
    }
}

// A file that cannot be written gives one report whether or not anything was edited, as every
// write of the save fails; the file is read again unchanged.
TEST_F(SaveConf, ReadOnlyFileReportsOnceAndReadsTheUnchangedFile)
{
    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        sentErrors.clear();
        nodes({kTPX});
        file(test::configuration({{"TPX", "TPX"}}, {1}));
        open();
        if (edited) edit("LABEL1_TPX_VAL", "edited");
        const std::string before = fileText();
        fs::permissions(inst.native(kIni), fs::perms(0444));
        model().iRobNr = 9;
        view.SaveConf();
        fs::permissions(inst.native(kIni), fs::perms(0644));
        EXPECT_EQ(sentErrors, (std::vector<test::Event>{{101, 10}}));
        EXPECT_EQ(fileText(), before);
        EXPECT_EQ(model().iRobNr, 1);
        EXPECT_EQ(model().GetConfData("NODE", "LABEL1", "TPX"), "TPX one");
    }
}

// One save, one replacement: the file about to be put in place holds every edit of the save.
// A fault before the rename (a power cut) leaves the old file byte for byte and no temporary
// file; one report follows and the model reads the old file.
TEST_F(SaveConf, ASaveCutOffBeforeItsRenameLeavesTheOldFileWhole)
{
    nodes({kTPX, kPWR});
    file(test::configuration({{"TPX", "TPX"}, {"PWR", "PWR"}}, {1, 2}));
    open();
    const std::string before = fileText();
    const char* const editedKeys[] = {"OkVal", "LABEL1_TPX_VAL", "NOTE_PWR_VAL", "R_2"};
    for (const char* key : editedKeys) edit(key, std::string("new ") + key);
    std::vector<std::map<std::string, std::string>> replacementsSeen;
    platform::setBeforeRenameHook([&](const fs::path& temp) {
        std::ifstream in(temp, std::ios::binary);
        replacementsSeen.push_back(entriesOf(std::string(std::istreambuf_iterator<char>(in), {})));
        throw std::runtime_error("power cut");
    });
    view.SaveConf();
    platform::setBeforeRenameHook({});
    ASSERT_EQ(replacementsSeen.size(), 1u);
    const auto& next = replacementsSeen.front();
    EXPECT_EQ(next.at("GLOBAL/OKCOLOR"), "\"new OkVal\"");
    EXPECT_EQ(next.at("NODETYPETPX/LABEL1"), "\"new LABEL1_TPX_VAL\"");
    EXPECT_EQ(next.at("NODETYPEPWR/NOTE"), "\"new NOTE_PWR_VAL\"");
    EXPECT_EQ(next.at("ROBONAME/2"), "\"new R_2\"");
    EXPECT_EQ(sentErrors, (std::vector<test::Event>{{101, 10}}));
    EXPECT_EQ(fileText(), before);
    EXPECT_TRUE(othersInFolder().empty());
    EXPECT_EQ(model().GetConfData("NODE", "NOTE", "PWR"), "note PWR");

    // The tree still holds the edits: the next save puts them all in place.
    view.SaveConf();
    EXPECT_EQ(entriesOf(fileText()), next);
    EXPECT_EQ(model().GetConfData("NODE", "NOTE", "PWR"), "new NOTE_PWR_VAL");
}

// What a killed save leaves beside the file, the next save or the next start of a model removes;
// other files stay.
TEST_F(SaveConf, TheNextSaveOrStartRemovesWhatAKilledSaveLeftBehind)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    open();
    const fs::path folder = inst.native(kIni).parent_path();
    for (const char* name : {".QUVDIAG.INI.tmp123456", ".QUVDIAG.INI.tmp7", "QUVDIAG.BAK", ".QUVDIAG.INI.tmp1234567"})
        std::ofstream(folder / name) << "[GLOBAL]\n";
    edit("LABEL1_TPX_VAL", "edited");
    view.SaveConf();
    std::vector<std::string> left = othersInFolder();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".QUVDIAG.INI.tmp1234567", "QUVDIAG.BAK"}));

    std::ofstream(folder / ".QUVDIAG.INI.tmp99") << "[GLOBAL]\n";
    nodes({kTPX});
    left = othersInFolder();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".QUVDIAG.INI.tmp1234567", "QUVDIAG.BAK"}));
}

// Node type 5 shows as its ICON value "IFB" and is saved to "NodeTypeIFB"; the reader takes
// those edits first, so they survive the save. Its unedited keys stay where the reader found
// them, in "NodeTypeIF": copying the tree's text to "NodeTypeIFB" would put a cut copy in front.
TEST_F(SaveConf, EditsOfNodeTypeFiveStayReadable)
{
    nodes({kIF});
    const std::string longNote = std::string(60, 'i') + " end";
    std::string text = test::configuration({{"IF", "IFB"}}, {});
    ReplaceFirst(text, "NOTE=note IF", "NOTE=" + longNote);
    file(text);
    open();
    EXPECT_EQ(children("NodeTypes"), std::vector<std::string>{"IFB"});
    const std::string before = fileText();
    view.SaveConf();
    EXPECT_EQ(fileText(), before);

    edit("LABEL1_IFB_VAL", "edited");
    view.SaveConf();
    EXPECT_EQ(fileText(), before + "[NodeTypeIFB]\nLABEL1=\"edited\"\n");
    EXPECT_TRUE(modelReports.events.empty());
    EXPECT_EQ(model().GetConfData("NODE", "LABEL1", "IFB"), "edited");
    EXPECT_EQ(model().GetConfData("NODE", "VISSTATE", "IFB"), "EN");
    EXPECT_EQ(engineValue("NodeTypeIF", "NOTE"), longNote);
    view.ShowConf("Nothing");
    EXPECT_EQ(entry("LABEL1_IFB_VAL").Text, "edited");
}

}  // namespace
}  // namespace quv
