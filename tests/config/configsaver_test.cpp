// Saving the configuration: which entries go where, in which order, quoted; failed writes;
// reading the file again; a save cut off at any moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "config_fixture.h"
#include "platform/inifile.h"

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
    // The section/key of every write, in order, from the files the engine puts in place.
    void recordWrites()
    {
        previous = entriesOf(fileText());
        platform::setBeforeRenameHook([this](const fs::path& temp) {
            std::ifstream in(temp, std::ios::binary);
            const auto now = entriesOf(std::string(std::istreambuf_iterator<char>(in), {}));
            for (const auto& [k, v] : now) {
                const auto it = previous.find(k);
                if (it == previous.end() || it->second != v) writes.push_back(k);
            }
            previous = now;
        });
    }
    std::map<std::string, std::string> previous;
    std::vector<std::string> writes;
};

TEST_F(SaveConf, WritesEveryValueQuotedInTreeOrderAndReadsBackTheSameSettings)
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
    recordWrites();
    view.SaveConf();
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "GLOBAL/ICONPATH", "GLOBAL/ERRCOLOR", "GLOBAL/NRCOLOR", "GLOBAL/OKCOLOR", "GLOBAL/ROBGROUPCOLOR",
                          "NODETYPETPX/ICON", "NODETYPETPX/LABEL1", "NODETYPETPX/LABEL2", "NODETYPETPX/NOTE", "NODETYPETPX/HIDE",
                          "NODETYPEPWR/ICON", "NODETYPEPWR/LABEL1", "NODETYPEPWR/LABEL2", "NODETYPEPWR/NOTE", "NODETYPEPWR/HIDE",
                          "ROBONAME/1", "ROBONAME/2"}));
    EXPECT_EQ(fileText(),
              "[GLOBAL]\nOKCOLOR=\"3\"\nERRCOLOR=\"2\"\nIconPath=\"x\"\nShowHideState=TRUE\nNRColor=\"0\"\nRobGroupColor=\"7\"\n"
              "[NodeTypeTPX]\nICON=\"TPX\"\nLABEL1=\"one\"\nLABEL2=\"two\"\nNOTE=\"n\"\nVISSTATE=EN\nHIDE=\"" +
                  std::string(kMissingValue) + "\"\n"
                  "[NodeTypePWR]\nICON=\"PWR\"\nLABEL1=\"p1\"\nLABEL2=\"p2\"\nNOTE=\"\"\nHIDE=\"9\"\nVISSTATE=AN\n"
                  "[RoboName]\n1=\"Robot 1\"\n2=\"Robot 2\"\n");
    EXPECT_TRUE(sentErrors.empty());
    // The model read the file again: the same settings, the same tree; the HIDE that was
    // missing now holds the marker's text, which reads as missing again.
    EXPECT_EQ(settings(), before);
    view.ShowConf("Nothing");
    EXPECT_EQ(keys(), treeBefore);
}

TEST_F(SaveConf, EditedTextsAreWrittenUnchangedInsideTheQuotes)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {}));
    open();
    edit("LABEL1_TPX_VAL", "");
    edit("NOTE_TPX_VAL", "say \"hi\" twice");
    edit("OkVal", "abc");
    view.SaveConf();
    const auto e = entriesOf(fileText());
    EXPECT_EQ(e.at("NODETYPETPX/LABEL1"), "\"\"");
    EXPECT_EQ(e.at("NODETYPETPX/NOTE"), "\"say \"hi\" twice\"");
    EXPECT_EQ(e.at("GLOBAL/OKCOLOR"), "\"abc\"");
    EXPECT_EQ(e.count("ROBONAME/1"), 0u);  // no robot names, none written
    EXPECT_EQ(model().GetConfData("NODE", "LABEL1", "TPX"), "");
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
        const auto after = entriesOf(fileText());
        if (c.openView) {
            EXPECT_EQ(after.at("GLOBAL/OKCOLOR"), "\"3\"") << c.name;
            EXPECT_EQ(after.at("NODETYPETPX/ICON"), "TPX") << c.name;  // no node type in the tree
        } else {
            EXPECT_EQ(fileText(), before) << c.name;
        }
        EXPECT_EQ(model().iRobNr, 1) << c.name;
        EXPECT_TRUE(sentErrors.empty()) << c.name;
    }
}

TEST_F(SaveConf, ReadOnlyFileReportsOnceAndReadsTheUnchangedFile)
{
    nodes({kTPX});
    file(test::configuration({{"TPX", "TPX"}}, {1}));
    open();
    edit("LABEL1_TPX_VAL", "edited");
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

// Every write replaces the whole file: at each moment of a save, the file on disk and the one
// about to replace it hold every key, each with its old or its new value. A write that fails
// midway (a fault at the rename) leaves its key old; the others are still written, one report.
TEST_F(SaveConf, ASaveCutOffAtAnyMomentLeavesAReadableFile)
{
    nodes({kTPX, kPWR});
    file(test::configuration({{"TPX", "TPX"}, {"PWR", "PWR"}}, {1, 2}));
    open();
    const auto old = entriesOf(fileText());
    std::map<std::string, std::string> edited;
    for (const char* key : {"OkVal", "LABEL1_TPX_VAL", "NOTE_PWR_VAL", "R_2"}) edit(key, std::string("new ") + key);
    int write = 0;
    int checked = 0;
    platform::setBeforeRenameHook([&](const fs::path& temp) {
        ++write;
        for (const fs::path& f : {temp, inst.native(kIni)}) {
            std::ifstream in(f, std::ios::binary);
            const auto now = entriesOf(std::string(std::istreambuf_iterator<char>(in), {}));
            for (const auto& [k, v] : old) {
                ASSERT_TRUE(now.contains(k)) << k << " at write " << write;
                const std::string& n = now.at(k);
                EXPECT_TRUE(n == v || n == "\"" + v + "\"" || n.starts_with("\"new ")) << k << "=" << n << " at write " << write;
            }
            ++checked;
        }
        if (write == 7) throw std::runtime_error("power cut");  // the seventh is LABEL1 of TPX
    });
    view.SaveConf();
    platform::setBeforeRenameHook({});
    EXPECT_EQ(write, 17);
    EXPECT_EQ(checked, 34);
    EXPECT_EQ(sentErrors, (std::vector<test::Event>{{101, 10}}));
    const auto now = entriesOf(fileText());
    EXPECT_EQ(now.at("NODETYPETPX/LABEL1"), "TPX one");
    EXPECT_EQ(now.at("GLOBAL/OKCOLOR"), "\"new OkVal\"");
    EXPECT_EQ(now.at("ROBONAME/2"), "\"new R_2\"");
    EXPECT_EQ(model().GetConfData("NODE", "NOTE", "PWR"), "new NOTE_PWR_VAL");
}

// Node type 5 shows as its ICON value "IFB" and is saved to "NodeTypeIFB"; the reader takes
// those edits first, so they survive the save.
TEST_F(SaveConf, EditsOfNodeTypeFiveStayReadable)
{
    nodes({kIF});
    file(test::configuration({{"IF", "IFB"}}, {}));
    open();
    EXPECT_EQ(children("NodeTypes"), std::vector<std::string>{"IFB"});
    edit("LABEL1_IFB_VAL", "edited");
    view.SaveConf();
    EXPECT_TRUE(modelReports.events.empty());
    EXPECT_EQ(model().GetConfData("NODE", "LABEL1", "IFB"), "edited");
    EXPECT_EQ(model().GetConfData("NODE", "VISSTATE", "IFB"), "EN");
    view.ShowConf("Nothing");
    EXPECT_EQ(entry("LABEL1_IFB_VAL").Text, "edited");
}

}  // namespace
}  // namespace quv
