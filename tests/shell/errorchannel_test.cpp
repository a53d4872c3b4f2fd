/*
 * These tests drive the two error handlers of the display, one for reports of the model and one
 * for reports of node elements, and check what a report leaves behind. A report can add translated
 * entries to the error list, raise QuvDiagError at the host, halt polling, move the mark and write
 * to the log. Most tests start a simulated circuit first, then call a handler directly, tick the
 * timer or let a node element look for its icon. The recording host notes the size of the list at
 * each event, which shows that the entries are in place before the host hears of them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "platform/inifile.h"
#include "shell_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

using test::failureOf;

class ErrorChannel : public test::ShellTest {
protected:
    // A display running in simulation over three nodes, with node 3 marked. Its configuration
    // is complete: the start reports nothing, the list holds only the reports a test makes.
    void running(int16_t initOk = 0)
    {
        // The configuration file has to exist before InitQuv, or the start would add its own
        // reports to the list.
        configurationFile();
        simulationFile(3);
        make().InitQuv(true);
        // The start marks node 1, so two steps bring the mark to node 3. A report that moves the
        // mark to node 1 can then be told from one that leaves it alone.
        display->SetNext();
        display->SetNext();
        // Overwritten only after a good start: the handler sees the code of a failed start, such
        // as 102, while the model and its three nodes still exist.
        display->circuit()->iInitOk = initOk;
        host.events.clear();
        host.listSizes.clear();
    }

    int16_t markedNode() const { return display->circuit()->iMarkedNode; }
};

// A report to the model handler (ErrNo, Index) or to the node handler (Index, ErrNr).
struct Report {
    // The kind decides how the two numbers are read: {Model, 104, -1} is error 104 without an
    // index, {Node, 3, 1} is error 1 at node 3.
    enum Kind { Model, Node } kind;
    int16_t first;
    int16_t second;
};

// Runs single reports and short series through both handlers and compares entries, events, run
// state, protocol flag and mark.
TEST_F(ErrorChannel, ReportsBecomeEntriesAndEvents)
{
    using R = Report;
    const std::vector<std::string> timeout = {"T(QuvFatalERR)", "T(QuvInternalERR14)", "T(QuvDiagTimeOutInfo)"};
    struct Case {
        const char* what;
        int16_t initOk;
        std::vector<Report> reports;
        std::vector<std::string> entries;
        std::vector<int32_t> listAtEvents;  // one per QuvDiagError: the size of the list then
        bool running;
        bool errProt;
    };
    // Codes from 101 to 104 are fatal: they open with the heading, use the text numbered 90 lower
    // (104 gives QuvInternalERR14) and halt the display. The others leave it running. Error 8 sets
    // the protocol flag, and adds an entry and an event only if the start had failed. The node
    // handler prints indexes 0 to 99, leaves the number blank for 100 and 101, and drops the node
    // part for -1.
    const Case cases[] = {
        {"time-out while running", 0, {{R::Model, 104, -1}}, timeout, {3}, false, false},
        {"more than 32 nodes", 103, {{R::Model, 103, -1}},
         {"T(QuvFatalERR)", "T(QuvInternalERR13)", "T(QuvDiagInitFailedInfo)"}, {3}, false, false},
        {"no driver", 102, {{R::Model, 102, -1}}, {"T(QuvFatalERR)", "T(QuvInternalERR12)"}, {2}, false, false},
        {"failed poll", 0, {{R::Model, 101, -1}}, {"T(QuvFatalERR)", "T(QuvInternalERR11)"}, {2}, false, false},
        {"three time-outs in one poll", 0, {{R::Model, 104, -1}, {R::Model, 104, -1}, {R::Model, 104, -1}},
         {timeout[0], timeout[1], timeout[2], timeout[0], timeout[1], timeout[2], timeout[0], timeout[1], timeout[2]},
         {3, 6, 9}, false, false},
        {"protocol while running", 0, {{R::Model, 8, 5}}, {}, {}, true, true},
        {"protocol after a failed start", 102, {{R::Model, 8, 5}}, {"T(QuvConfNodeERR|5) T(QuvInternalERR8)"}, {1}, true, true},
        {"missing configuration file", 0, {{R::Model, 7, -1}}, {"T(QuvInternalERR7)"}, {1}, true, false},
        {"missing GLOBAL key", 0, {{R::Model, 3, -1}}, {"T(QuvInternalERR3)"}, {1}, true, false},
        {"bad hide list in position 4", 0, {{R::Model, 4, 4}}, {"T(QuvConfNodeERR|4) T(QuvInternalERR4)"}, {1}, true, false},
        {"model report about index 0", 0, {{R::Model, 4, 0}}, {"T(QuvConfNodeERR|0) T(QuvInternalERR4)"}, {1}, true, false},
        {"icon of node 3", 0, {{R::Node, 3, 1}}, {"T(QuvConfNodeERR) 3: T(QuvInternalERR1)"}, {1}, true, false},
        {"icon of index 0", 0, {{R::Node, 0, 1}}, {"T(QuvConfNodeERR) 0: T(QuvInternalERR1)"}, {1}, true, false},
        {"icon of index 99", 0, {{R::Node, 99, 1}}, {"T(QuvConfNodeERR) 99: T(QuvInternalERR1)"}, {1}, true, false},
        {"index 100 is not shown", 0, {{R::Node, 100, 1}}, {"T(QuvConfNodeERR) : T(QuvInternalERR1)"}, {1}, true, false},
        {"failed configuration write", 0, {{R::Node, 101, 10}}, {"T(QuvConfNodeERR) : T(QuvInternalERR10)"}, {1}, true, false},
        {"node report without index", 0, {{R::Node, -1, 1}}, {"T(QuvInternalERR1)"}, {1}, true, false},
        {"two reports in a row", 0, {{R::Model, 7, -1}, {R::Node, 2, 1}},
         {"T(QuvInternalERR7)", "T(QuvConfNodeERR) 2: T(QuvInternalERR1)"}, {1, 2}, true, false},
    };
    for (const auto& c : cases) {
        running(c.initOk);
        for (const auto& r : c.reports) {
            // The handlers take their arguments by reference, so copies are passed and compared
            // with the report afterwards.
            int16_t a = r.first;
            int16_t b = r.second;
            if (r.kind == Report::Model) display->c_QuvCircuit_QuvClassError(a, b);
            else display->QuvDiagNode_SendError(a, b);
            EXPECT_EQ(a, r.first) << c.what << ": the handler changed its argument";
            EXPECT_EQ(b, r.second) << c.what << ": the handler changed its argument";
        }
        EXPECT_EQ(entries(), c.entries) << c.what;
        // One event per report, raised after its last entry: three time-outs of three entries each
        // give sizes 3, 6 and 9, not nine events.
        EXPECT_EQ(host.listSizes, c.listAtEvents) << c.what;
        EXPECT_EQ(display->bIsRun(), c.running) << c.what;
        EXPECT_EQ(display->bErrProt(), c.errProt) << c.what;
        // A fatal report marks node 1, unless the start failed: then nothing is marked.
        EXPECT_EQ(markedNode(), !c.running && c.initOk == 0 ? 1 : 3) << c.what;
        // Halted, the timer goes on ticking, but its ticks do nothing.
        EXPECT_TRUE(timer().Enabled()) << c.what;
    }
}

TEST_F(ErrorChannel, AFatalReportPaintsEveryNodeElementThatCanBePainted)
{
    running();
    auto& nodes = display->form().QuvDiagNode;
    // Taken before the report, to show at the end that painting leaves element 0 out.
    const form::Color template0 = nodes(0).Shape1.BackColor();
    // With lamps on, node 2 carries too few states to show them: its repaint fails. Nodes 1
    // and 3 carry the states of the start-up image and are painted. The mark is on node 1, so
    // marking it again changes no colour.
    display->SetPrevious();
    display->SetPrevious();
    QuvGlobal().bGraphState = true;
    // A different colour for each node (0x10, 0x20, 0x30) shows that a painted element took its
    // own error colour.
    for (int16_t i = 1; i <= 3; ++i) nodes(i).setiErrColor(0x10 * i);
    nodes(2).setNodeStates(std::make_shared<Collection<bool>>(Collection<bool>{true}));

    int16_t no = 104;
    int16_t index = -1;
    display->c_QuvCircuit_QuvClassError(no, index);
    EXPECT_EQ(nodes(1).Shape1.BackColor(), 0x10);
    // The failed repaint leaves node 2 cyan instead of 0x20, and node 3 is still painted after it:
    // one failing element must not end the loop.
    EXPECT_EQ(nodes(2).Shape1.BackColor(), elements::QuvDiagNode::cyan);
    EXPECT_EQ(nodes(3).Shape1.BackColor(), 0x30);
    EXPECT_EQ(nodes(0).Shape1.BackColor(), template0);
    // Only the heading, the text and the info of the time-out: the failed repaint adds no entry of
    // its own.
    EXPECT_EQ(display->cErrColl()->Count(), 3);
    EXPECT_EQ(host.listSizes, std::vector<int32_t>{3});
}

// A time-out report names the node by the number its tile shows and the tile's short label;
// a tile without a label (none configured: the missing-value marker, or blanks) by its number.
TEST_F(ErrorChannel, ATimeOutNamesItsNodeByNumberAndLabel)
{
    running();
    auto& nodes = display->form().QuvDiagNode;
    nodes(1).setSLABEL2("TPX");
    nodes(2).setSLABEL2(std::string(kMissingValue));
    nodes(3).setSLABEL2("  ");
    // The new image has 255 in the first field of each of the three node lines, which the next
    // poll reports as a time-out for each node.
    inst.writeFile(kSimFile, "Test circuit\r\nNodes=3\r\n0,0,0,0\r\n255,0,0,0,0,0\r\n255,0,0,0,0,0\r\n"
                             "255,0,0,0,0,0\r\n0,0,0,0,0,0\r\n");
    ASSERT_TRUE(loop.tick(timer()));
    std::vector<std::string> named;
    // Each time-out also adds a heading and an info line, which are skipped here. The prefix stops
    // before the closing bracket, so an entry that names no node would be caught too and fail the
    // comparison.
    for (const std::string& e : entries())
        if (e.starts_with("T(QuvInternalERR14")) named.push_back(e);
    EXPECT_EQ(named, (std::vector<std::string>{"T(QuvInternalERR14Node|1 (TPX))", "T(QuvInternalERR14Node|2)",
                                               "T(QuvInternalERR14Node|3)"}));
}

TEST_F(ErrorChannel, AFailingLookupEndsTheModelReportButKeepsItsEntriesAndItsEvent)
{
    logOn();
    running();
    auto language = std::make_shared<test::TableLanguage>();
    language->failing = {"QuvInternalERR14"};
    // Exchanged only after the start, so that the failing lookup can hit nothing but the report
    // under test.
    setLanguageLibrary(language);

    int16_t no = 104;
    int16_t index = -1;
    display->c_QuvCircuit_QuvClassError(no, index);
    EXPECT_EQ(entries(), std::vector<std::string>{"T(QuvFatalERR)"});
    // The event is raised although the report broke off, with just the heading in the list.
    EXPECT_EQ(host.listSizes, std::vector<int32_t>{1});
    // The report stopped before the halt.
    EXPECT_TRUE(display->bIsRun());
    EXPECT_EQ(markedNode(), 3);
    const auto messages = logMessages();
    // Guards the size() - 2 below, which would wrap round to a huge index on a shorter log.
    ASSERT_GE(messages.size(), 2u);
    // Counted from the end, since the start may have logged lines before. The failure itself comes
    // first, then the number of the error being reported.
    EXPECT_EQ(messages[messages.size() - 2], " QuvDisplayOCX.QuvClassErr :no text for QuvInternalERR14");
    EXPECT_EQ(messages.back(), " QuvDisplayOCX.QuvClassErr, Fehler Nummer :104");
}

TEST_F(ErrorChannel, AFailingModelReportLogsTheFirstLookupThatFailed)
{
    struct Case {
        const char* what;
        std::set<std::string> failing;
        int16_t errNo;
        int16_t index;
        std::string logged;
    };
    // The lookups run in the order heading or node part, then text, and the first failure ends the
    // report. With both failing for error 4 at index 4, only the node part is logged.
    const Case cases[] = {
        {"node and text both fail", {"QuvConfNodeERR|4", "QuvInternalERR4"}, 4, 4, "no text for QuvConfNodeERR|4"},
        {"only the text fails", {"QuvInternalERR4"}, 4, 4, "no text for QuvInternalERR4"},
        {"fatal: the heading fails first", {"QuvFatalERR", "QuvInternalERR14"}, 104, -1, "no text for QuvFatalERR"},
    };
    for (const auto& c : cases) {
        logOn();
        running();
        auto language = std::make_shared<test::TableLanguage>();
        language->failing = c.failing;
        setLanguageLibrary(language);
        int16_t no = c.errNo;
        int16_t index = c.index;
        display->c_QuvCircuit_QuvClassError(no, index);
        const auto messages = logMessages();
        ASSERT_GE(messages.size(), 2u) << c.what;
        EXPECT_EQ(messages[messages.size() - 2], " QuvDisplayOCX.QuvClassErr :" + c.logged) << c.what;
        EXPECT_EQ(messages.back(), " QuvDisplayOCX.QuvClassErr, Fehler Nummer :" + std::to_string(c.errNo)) << c.what;
        // Node part and text form a single entry, so a failure in either adds nothing; in the
        // fatal case the heading itself is what fails.
        EXPECT_TRUE(entries().empty()) << c.what;
        // Even with an empty list the host gets its one event, here with size 0.
        EXPECT_EQ(host.listSizes, std::vector<int32_t>{0}) << c.what;
        // The first two cases end with the same log line, so a leftover log could hide a report
        // that logged nothing.
        inst.removeLogFile();
    }
}

TEST_F(ErrorChannel, TheNodeHandlerPassesItsFailuresOnAndLogsItsEntries)
{
    logOn();
    running();
    int16_t index = 3;
    int16_t nr = 1;
    display->QuvDiagNode_SendError(index, nr);
    EXPECT_EQ(logCount(" QuvDisplayOCX.SendError :T(QuvConfNodeERR) 3: T(QuvInternalERR1)"), 1u);

    auto language = std::make_shared<test::TableLanguage>();
    language->failing = {"QuvConfNodeERR"};
    setLanguageLibrary(language);
    const auto before = logMessages().size();
    // Unlike the model handler, which logs a failed lookup and returns, this one lets the failure
    // reach its caller.
    EXPECT_EQ(failureOf([&] { display->QuvDiagNode_SendError(index, nr); }), errDllLoad);
    // The one entry and the one event are those of the first report; the failing one added
    // neither, nor a log line.
    EXPECT_EQ(display->cErrColl()->Count(), 1);
    EXPECT_EQ(host.listSizes, std::vector<int32_t>{1});
    EXPECT_EQ(logMessages().size(), before);
}

TEST_F(ErrorChannel, AListTheHostWroteStartsAfresh)
{
    running();
    int16_t no = 7;
    int16_t index = -1;
    display->c_QuvCircuit_QuvClassError(no, index);
    // Holds on to the first list, so that it can still be examined once the host has put another
    // in its place.
    const auto old = display->cErrColl();

    display->setcErrColl(std::make_shared<Collection<std::string>>());
    display->c_QuvCircuit_QuvClassError(no, index);
    // The handler must look up the current list at each report. Had it kept the old one, this list
    // would be empty and the old one would hold two.
    EXPECT_EQ(display->cErrColl()->Count(), 1);
    EXPECT_EQ(old->Count(), 1);
}

TEST_F(ErrorChannel, NodeElementsReportTheirMissingIcons)
{
    running();
    auto& node = display->form().QuvDiagNode(3);
    // At size 2 the element takes its icon from sIconS.
    node.setiSize(2);
    node.sIconS = "C:\\DOV\\Roboter\\Icons\\MISSINGSM.ICO";
    EXPECT_FALSE(node.SetIcon());
    // The element's own failure arrives through the node handler: index 3, error 1, one entry and
    // one event.
    EXPECT_EQ(entries(), std::vector<std::string>{"T(QuvConfNodeERR) 3: T(QuvInternalERR1)"});
    EXPECT_EQ(host.listSizes, std::vector<int32_t>{1});
}

TEST_F(ErrorChannel, NodeElementsFindTheirIconsWhereTheInstallationKeepsThem)
{
    // The smallest icon file: one image of four bytes behind its directory entry.
    std::string ico = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 22, 0, 0, 0};
    // The header takes 6 bytes and the directory entry 16, so the image starts at offset 22, the
    // value in the entry, and its length of 4 matches these letters.
    ico += "DATA";
    const std::filesystem::path folder = inst.driveC() / "DOV" / "Roboter" / "Icons";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "TPXSM.ICO", std::ios::binary) << ico;
    // What is no icon file, refused at once: a FIFO (which would hold the check in open() for
    // ever), /dev/zero, and an icon padded past the 16 MiB limit (sparse).
    ASSERT_EQ(::mkfifo((folder / "FIFOSM.ICO").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "ZEROSM.ICO");
    std::ofstream(folder / "HUGESM.ICO", std::ios::binary) << ico;
    // 16 << 20 is 16,777,216 bytes, and one more is just over the limit. The front is still a
    // valid icon, so the size is the only ground for refusing it.
    std::filesystem::resize_file(folder / "HUGESM.ICO", (std::uintmax_t{16} << 20) + 1);

    struct Case {
        std::string path;
        bool found;
    };
    // Paths on drive C are found whatever their case, and a path of the host system is taken as it
    // stands. The same file name on drive D is not found.
    const Case cases[] = {
        {"C:\\DOV\\Roboter\\Icons\\FIFOSM.ICO", false},
        {"C:\\DOV\\Roboter\\Icons\\ZEROSM.ICO", false},
        {"C:\\DOV\\Roboter\\Icons\\HUGESM.ICO", false},
        {"C:\\DOV\\Roboter\\Icons\\TPXSM.ICO", true},
        {"c:\\dov\\ROBOTER\\icons\\tpxsm.ico", true},
        {(folder / "TPXSM.ICO").string(), true},
        {"C:\\DOV\\Roboter\\Icons\\MISSINGSM.ICO", false},
        {"D:\\Icons\\TPXSM.ICO", false},
    };
    for (const auto& c : cases) {
        // The production icon check, not the test's.
        shell::DisplayServices s = services();
        s.icons = nullptr;
        // A fresh display for each path starts with an empty list, so the count at the end belongs
        // to this path alone.
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
        display->setListener(&host);
        host.display = display.get();
        host.listSizes.clear();

        // InitQuv is not called here, so the test loads the element it needs itself.
        auto& node = display->form().QuvDiagNode.Load(3);
        node.setiSize(2);
        node.sIconS = c.path;
        // Starts as the opposite of the expected answer, so a result that was never stored cannot
        // pass.
        bool found = !c.found;
        ASSERT_TRUE(test::returnsPromptly([&] { found = node.SetIcon(); }, folder / "FIFOSM.ICO")) << c.path;
        EXPECT_EQ(found, c.found) << c.path;
        // A found icon keeps the path as it was written, lower case included; a refused one is
        // replaced by the built-in small icon.
        EXPECT_EQ(node.icoViewIcon.source(), c.found ? c.path : std::string(elements::QuvDiagNode::builtinSmall)) << c.path;
        EXPECT_EQ(display->cErrColl()->Count(), c.found ? 0 : 1) << c.path;
    }
}

}  // namespace
}  // namespace quv
