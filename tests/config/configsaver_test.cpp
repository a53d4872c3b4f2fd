// Saving the configuration: which entries go where, in which order, quoted; what a save keeps
// (unedited keys byte for byte, edited texts as entered); failed writes; reading the file
// again; one replacement per save, and a save cut off before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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
    // Every entry of the tree as key and text.
    std::vector<std::pair<std::string, std::string>> shown()
    {
        std::vector<std::pair<std::string, std::string>> e;
        for (int32_t i = 1; i <= tree().Count(); ++i) e.emplace_back(tree().entry(i).Key, tree().entry(i).Text);
        return e;
    }
    // What the model read that the tree does not show: ShowHideState and every VISSTATE.
    std::vector<std::string> hidden()
    {
        std::vector<std::string> h = {model().GetConfDataWhole("GLOBAL", "ShowHideState")};
        for (const auto& r : model().cNodeIniData) h.push_back(model().GetConfDataWhole("NODE", "VISSTATE", r.value[0]));
        return h;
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

// The tree shows a text whole however long, while the model keeps its 49 characters for the
// tiles; what the operator appends is saved with the whole text before it.
TEST_F(SaveConf, LongTextsShowWholeAndAnAppendedEditKeepsThem)
{
    nodes({kTPX});
    const std::string note = std::string(83, 'n') + " end of note";
    const std::string path = "DOVPATH\\" + std::string(55, 'p');
    const std::string robot = std::string(60, 'r') + " tail";
    ASSERT_EQ(note.size(), 95u);
    std::string text = test::configuration({{"TPX", "TPX"}}, {1});
    ReplaceFirst(text, "NOTE=note TPX", "NOTE=" + note);
    ReplaceFirst(text, "ICONPATH=DOVPATH\\Icons", "ICONPATH=" + path);
    ReplaceFirst(text, "1=Robot 1", "1=" + robot);
    file(text);
    open();
    EXPECT_EQ(entry("NOTE_TPX_VAL").Text, note);
    EXPECT_EQ(entry(path).Text, path);  // the icon directory's entry is keyed by it
    EXPECT_EQ(entry("R_1").Text, robot);
    EXPECT_EQ(model().GetConfData("NODE", "NOTE", "TPX"), note.substr(0, 49));
    EXPECT_EQ(model().GetConfData("GLOBAL", "ICONPATH"), path.substr(0, 49));

    edit("NOTE_TPX_VAL", entry("NOTE_TPX_VAL").Text + " (rev 2)");
    view.SaveConf();
    ReplaceFirst(text, "NOTE=" + note, "NOTE=\"" + note + " (rev 2)\"");
    EXPECT_EQ(fileText(), text);
    EXPECT_EQ(model().GetConfData("NODE", "NOTE", "TPX"), note.substr(0, 49));
    view.ShowConf("Nothing");
    EXPECT_EQ(entry("NOTE_TPX_VAL").Text, note + " (rev 2)");
}

// A text with double quotes comes back as typed after a save and a new start: in the model's
// records (what the tiles show) and in the tree.
TEST_F(SaveConf, QuotedTextsComeBackAsTypedAfterANewStart)
{
    const char* const texts[] = {"Door \"A\" op. side", "\"A\"", "A\"", "\"", "\"\"", "say \"\"twice\"\""};
    const std::pair<const char*, const char*> targets[] = {
        {"LABEL1_TPX_VAL", "LABEL1"}, {"LABEL2_TPX_VAL", "LABEL2"}, {"NOTE_TPX_VAL", "NOTE"}};
    for (const auto& [entryKey, key] : targets) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(key) + ": " + text);
            nodes({kTPX});
            file(test::configuration({{"TPX", "TPX"}}, {1}));
            open();
            edit(entryKey, text);
            view.SaveConf();
            nodes({kTPX});  // a new start: a new model reads the file
            EXPECT_TRUE(model().ReadConfDat());
            EXPECT_TRUE(modelReports.events.empty());
            EXPECT_EQ(model().GetConfData("NODE", key, "TPX"), text);
            view.ShowConf("Nothing");
            EXPECT_EQ(entry(entryKey).Text, text);
        }
    }
}

// A file deleted since the model read it (its folder kept): the save writes the whole
// configuration the model holds, the keys the tree does not show included, so that a new start
// reads what the start before it read, reports and all. A key that was missing stays missing.
TEST_F(SaveConf, AFileDeletedSinceItWasReadIsWrittenWhole)
{
    const std::string note = std::string(95, 'n');
    struct Case {
        const char* name;
        std::vector<uint8_t> types;
        std::string text;
        const char* editKey;  // an edit before the save, or nullptr
    };
    const Case cases[] = {
        {"complete, quoted, long", {kTPX, kPWR},
         "[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nNRCOLOR=5\nROBGROUPCOLOR=7\nICONPATH=DOVPATH\\Icons\nShowHideState=TRUE\n"
         "[NodeTypeTPX]\nICON=TPX\nLABEL1=\"\"Door \"A\" op. side\"\nLABEL2=two\nNOTE=" + note +
             "\nHIDE=5,10\nVISSTATE=ZS,AN,EN\n"
             "[NodeTypePWR]\nICON=PWR\nLABEL1=p1\nLABEL2=p2\nNOTE=\nHIDE=9\nVISSTATE=AN\n[RoboName]\n1=Robot 1\n2=Robot 2\n",
         "LABEL2_PWR_VAL"},
        {"keys missing", {kTPX},
         "[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nNRCOLOR=5\nICONPATH=x\n"
         "[NodeTypeTPX]\nICON=TPX\nLABEL1=one\nLABEL2=two\nNOTE=n\n",
         nullptr},
        {"node type five", {kIF},
         test::configuration({{"IF", "IFB"}}, {1}) + "[NodeTypeIFB]\nLABEL1=\"saved before\"\n", "NOTE_IFB_VAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nodes(c.types);
        file(c.text);
        modelReports.events.clear();
        open();
        if (c.editKey) edit(c.editKey, "edited");
        const auto reportsBefore = modelReports.events;
        const auto shownBefore = shown();
        const auto hiddenBefore = hidden();

        fs::remove(inst.native(kIni));
        sentErrors.clear();
        view.SaveConf();
        EXPECT_EQ(view.lastSave().result, config::SaveResult::Recreated);
        EXPECT_TRUE(view.lastSave().saved());
        EXPECT_EQ(view.lastSave().path, inst.native(kIni).string());
        EXPECT_TRUE(sentErrors.empty());

        // A new start: what the tree showed (the edit included), what it does not show.
        nodes(c.types);
        modelReports.events.clear();
        model().ReadConfDat();
        EXPECT_EQ(modelReports.events, reportsBefore);
        EXPECT_EQ(hidden(), hiddenBefore);
        view.ShowConf("Nothing");
        EXPECT_EQ(shown(), shownBefore);
    }
}

// The file such a save writes: the tree's values in its order, ShowHideState and each type's
// VISSTATE at the ends of their sections, every value quoted.
TEST_F(SaveConf, TheFileWrittenAnewHoldsEveryKeyQuoted)
{
    nodes({kTPX});
    file("[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nNRCOLOR=5\nROBGROUPCOLOR=7\nICONPATH=DOVPATH\\Icons\nShowHideState=TRUE\n"
         "[NodeTypeTPX]\nICON=TPX\nLABEL1=\"\"Door \"A\" op. side\"\nLABEL2=two\nNOTE=n\nHIDE=5,10\nVISSTATE=\"\"Z\"S\"\n"
         "[RoboName]\n1=Robot 1\n");
    open();
    fs::remove(inst.native(kIni));
    view.SaveConf();
    EXPECT_EQ(fileText(), "[GLOBAL]\nIconPath=\"DOVPATH\\Icons\"\nErrColor=\"2\"\nNRColor=\"5\"\nOkColor=\"3\"\n"
                          "RobGroupColor=\"7\"\nShowHideState=\"TRUE\"\n"
                          "[NodeTypeTPX]\nICON=\"TPX\"\nLABEL1=\"\"Door \"A\" op. side\"\nLABEL2=\"two\"\nNOTE=\"n\"\n"
                          "HIDE=\"5,10\"\nVISSTATE=\"\"Z\"S\"\n"
                          "[RoboName]\n1=\"Robot 1\"\n");
}

// A model that never read the file holds no configuration to write in its place: the tree's
// values alone would make a file that every start reports. Nothing is written, and the save
// says why.
TEST_F(SaveConf, AFileMissingSinceTheStartIsNotWrittenFromTheTreeAlone)
{
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    fs::remove(inst.native(kIni));  // the folder stays
    nodes({kTPX});
    open();
    ASSERT_EQ(modelReports.events, (std::vector<test::Event>{{7, -1}}));
    edit("OkVal", "4");
    modelReports.events.clear();
    view.SaveConf();
    EXPECT_FALSE(fs::exists(inst.native(kIni)));
    EXPECT_EQ(sentErrors, (std::vector<test::Event>{{101, 10}}));
    EXPECT_EQ(modelReports.events, (std::vector<test::Event>{{7, -1}}));
    EXPECT_EQ(view.lastSave().result, config::SaveResult::NotSaved);
    EXPECT_EQ(view.lastSave().problem, config::SaveProblem::NoConfiguration);
    EXPECT_EQ(view.lastSave().reason, "T(QuvConfSaveNoConfig)");
}

// What the save did, where and why not: for the host's status line and the row of the error
// list. One report (10, 101) for every save that is not complete.
TEST_F(SaveConf, TheOutcomeSaysWhatTheSaveDidWhereAndWhyNot)
{
    using R = config::SaveResult;
    using P = config::SaveProblem;
    const fs::path ini = inst.native(kIni);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        R result;
        P problem;
        std::string detail;
        std::string text;  // the line, in the test language
    };
    const std::string path = ini.string();
    const Case cases[] = {
        {"an edit", [&] { edit("LABEL1_TPX_VAL", "edited"); }, R::Saved, P::None, "", "T(QuvConfSaved|" + path + ")"},
        {"no edit", [] {}, R::Saved, P::None, "", "T(QuvConfSaved|" + path + ")"},
        {"no tree", [&] { tree().Clear(); }, R::NothingToSave, P::None, "", "T(QuvConfNothingToSave)"},
        {"the file deleted", [&] { fs::remove(ini); }, R::Recreated, P::None, "", "T(QuvConfSavedAnew|" + path + ")"},
        {"a read-only file", [&] { fs::permissions(ini, fs::perms(0444)); }, R::NotSaved, P::ReadOnly, "",
         "T(QuvConfSaveERR|" + path + ") T(QuvConfSaveReadOnly)"},
        {"the folder deleted", [&] { fs::remove_all(ini.parent_path()); }, R::NotSaved, P::NoFolder, "",
         "T(QuvConfSaveERR|" + path + ") T(QuvConfSaveNoFolder)"},
        {"a line break", [&] { edit("NOTE_TPX_VAL", "two\nlines"); }, R::PartlySaved, P::LineBreak, "NodeTypeTPX/NOTE",
         "T(QuvConfSaveERR|" + path + ") T(QuvConfSaveLineBreak|NodeTypeTPX/NOTE)"},
        {"cut off before the rename",
         [&] {
             edit("LABEL1_TPX_VAL", "edited");
             platform::setBeforeRenameHook([](const fs::path&) { throw std::runtime_error("power cut"); });
         },
         R::NotSaved, P::NotReplaced, "", "T(QuvConfSaveERR|" + path + ") T(QuvConfSaveNotReplaced)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nodes({kTPX});
        file(test::configuration({{"TPX", "TPX"}}, {1}));
        open();
        sentErrors.clear();
        c.arrange();
        view.SaveConf();
        platform::setBeforeRenameHook({});
        std::error_code ec;
        fs::permissions(ini, fs::perms(0644), ec);
        const config::SaveOutcome& o = view.lastSave();
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.saved(), c.result == R::Saved || c.result == R::Recreated);
        EXPECT_EQ(o.problem, c.problem);
        EXPECT_EQ(o.path, path);
        EXPECT_EQ(o.detail, c.detail);
        EXPECT_EQ(o.reason, c.problem == P::None ? "" : c.text.substr(c.text.find(") ") + 2));
        EXPECT_EQ(config::saveOutcomeText(o), c.text);
        const bool complete = c.result == R::Saved || c.result == R::Recreated || c.result == R::NothingToSave;
        const std::vector<test::Event> report = {{101, 10}};
        EXPECT_EQ(sentErrors, complete ? std::vector<test::Event>() : report);
    }
}

// A failure that ends the save before the file is touched reaches the caller; the outcome says
// so as well.
TEST_F(SaveConf, AFailureThatEndsTheSaveIsItsOutcomeToo)
{
    ctx.c_QuvCircuit.reset();
    try {
        view.SaveConf();
        ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(view.lastSave().result, config::SaveResult::NotSaved);
        EXPECT_EQ(view.lastSave().problem, config::SaveProblem::Failed);
        EXPECT_EQ(view.lastSave().detail, f.description());
        EXPECT_EQ(view.lastSave().reason, "T(QuvConfSaveFailed|" + f.description() + ")");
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
