// Scenarios: the format, and play writing its images on schedule into a simulation file that
// the display's reader then reads.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "cli_fixture.h"
#include "history/historycsv.h"
#include "common/failure_of.h"
#include "diagnosis/simulationfile.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/sleeper.h"
#include "scenario.h"
#include "toolstartup.h"
#include <map>
#include "support/failure.h"

namespace quv::test {
namespace {

class RecordingSleeper : public platform::Sleeper {
public:
    void pause(std::chrono::milliseconds d) override { pauses.push_back(d.count()); }
    std::vector<int64_t> pauses;
};

constexpr const char* kDoorScenario = R"(# a door opened and closed
title Door test
at 0 image 2 0,0,0,0,
  0,255,1,255,255,15,
  1,255,1,255,255,6,
  0,0,0,0,0,0
at 1.5 node 2 a1 bit 1 off
at 1.5 node 2 b1 bit 1 off
at 3 node 2 a1 255
at 3 node 2 b1 255
at 4 node 1 timeout
at 4 errprot 2,1
at 5 node 1 restore
at 5 errprot 0
at 6 end
)";

class PlayTest : public CliTest {};

TEST_F(PlayTest, ParsesStepsGroupedByTime)
{
    const cli::Scenario s = cli::parseScenario(kDoorScenario);
    EXPECT_EQ(s.title, "Door test");
    ASSERT_EQ(s.steps.size(), 6u);
    EXPECT_EQ(s.imageOf(s.changesOf(s.steps[0]).front()).values.size(), 4u + 12u + 6u);
    EXPECT_EQ(s.changesOf(s.steps[1]).size(), 2u);
    EXPECT_DOUBLE_EQ(s.duration(), 6);
    // What formatScenario writes reads back as the same scenario.
    const cli::Scenario again = cli::parseScenario(cli::formatScenario(s));
    EXPECT_EQ(cli::formatScenario(again), cli::formatScenario(s));
}

TEST_F(PlayTest, RefusesLinesOutsideTheFormat)
{
    for (const char* line : {
             "at x node 1 a1 3",          // no time
             "at 1 node 0 a1 3",          // nodes count from 1
             "at 1 node 1 c1 3",          // no such field
             "at 1 node 1 a1 256",        // no byte
             "at 1 node 1 a1 bit 8 on",   // no bit
             "at 1 errprot 1,2,3,4,5,6,7",  // seven protocol bytes
             "at 1 wobble",               // unknown change
             "later 1 end",               // not a step
         }) {
        EXPECT_THROW(cli::parseScenario(line), Failure) << line;
    }
    EXPECT_THROW(cli::parseScenario("at 2 end\nat 1 end"), Failure) << "times going back";
}

// A value list may go on over any number of lines, blanks before a line end included; the
// failing line of such a step is named by its first line.
TEST_F(PlayTest, AValueListContinuedOverManyLinesIsOneChange)
{
    std::string text = "at 0 image 1 7,\n";
    for (int i = 0; i < 200000; ++i) text += "  " + std::to_string(i % 256) + " ,  \n";
    text += "9\nat 1 end\n";
    const cli::Scenario s = cli::parseScenario(text);
    ASSERT_EQ(s.steps.size(), 2u);
    const std::vector<int32_t> values = s.imageOf(s.changesOf(s.steps[0])[0]).values;
    ASSERT_EQ(values.size(), 200002u);
    EXPECT_EQ(values.front(), 7);
    EXPECT_EQ(values[1 + 300], 300 % 256);
    EXPECT_EQ(values.back(), 9);
    EXPECT_TRUE(test::failsWith([] { cli::parseScenario("# remark\nat 0 image 1 1,\n2,\nx\n"); }, errInvalidCall,
                                "scenario line 2: 'x' is no number"));
}

// play reads its scenario from the file a line at a time, an image's values as their lines come:
// the same scenario and the same failures as from the whole text.
TEST_F(PlayTest, AScenarioReadFromItsFileIsTheOneItsTextHolds)
{
    std::string list = "at 0 image 1 7,\n";
    for (int i = 0; i < 50000; ++i) list += "  " + std::to_string(i % 256) + " ,  \n";
    list += "9\n";
    std::string oneLine = "at 3 image 2 0";
    for (int i = 1; i < 300000; ++i) oneLine += "," + std::to_string(i % 256);
    oneLine += "\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"door", kDoorScenario},
        {"a value list over many lines, then more steps", list + "at 1 node 1 a1 5\nat 2 end\n"},
        {"one long line of values, CR LF", "title t\r\n" + oneLine + "at 4 end\r\n"},
        {"a list that ends with the file", "at 0 image 1 1,\n2,\n"},
        {"a bad value far into a list", list.substr(0, 200000) + "x,\n1\n"},
        {"a bad line after a list", list + "at 1 wobble\n"},
    };
    const std::string file = (inst.root() / "scenario.scn").string();
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        std::string fromText, fromFile;
        try {
            fromText = cli::formatScenario(cli::parseScenario(c.text));
        } catch (const Failure& f) {
            fromText = "failure: " + f.description();
        }
        try {
            fromFile = cli::formatScenario(cli::readScenarioFile(file));
        } catch (const Failure& f) {
            fromFile = "failure: " + f.description();
        }
        EXPECT_EQ(fromFile, fromText) << c.what;
    }
}

TEST_F(PlayTest, WritesEachStepOnScheduleAndTheDisplaysReaderSeesIt)
{
    const cli::Scenario s = cli::parseScenario(kDoorScenario);
    const std::string file = (inst.root() / "played.dat").string();
    std::ostringstream out;
    // A sleeper that reads the file at every pause sees what a polling display sees.
    struct Peek : RecordingSleeper {
        std::string file;
        std::vector<std::vector<std::string>>* fields = nullptr;
        void pause(std::chrono::milliseconds d) override
        {
            RecordingSleeper::pause(d);
            fields->push_back(readSimulationFields(file));
        }
    } peek;
    std::vector<std::vector<std::string>> fields;
    peek.file = file;
    peek.fields = &fields;
    cli::runPlay(s, file, cli::PlayOptions{1, 2.0}, peek, out);

    // Pauses between the steps, at twice the speed; End only waits.
    EXPECT_EQ(peek.pauses, (std::vector<int64_t>{750, 750, 500, 500, 500}));
    ASSERT_EQ(fields.size(), 5u);
    // Field 2 is the count, then the image: header 4, node 1 from index 6, node 2 from index 12.
    EXPECT_EQ(fields[0][1], "Nodes=2");
    EXPECT_EQ(fields[1][12], "1");
    EXPECT_EQ(fields[1][13], "253") << "bit 1 of A1 cleared at 1.5 s";
    EXPECT_EQ(fields[2][13], "255");
    EXPECT_EQ(fields[3][6], "255") << "node 1 timed out";
    EXPECT_EQ(fields[3][18], "2") << "error code in the protocol";
    EXPECT_EQ(fields[4][6], "0") << "node 1 numbered again (the driver counts from 0)";
    EXPECT_EQ(simulationNodeCount(fields[4]), 2);
    // One line per image written.
    std::istringstream lines(out.str());
    int n = 0;
    for (std::string l; std::getline(lines, l);) ++n;
    EXPECT_EQ(n, 5);
}

TEST_F(PlayTest, AScenarioWithoutAnImageChangesTheFileAsItIs)
{
    const std::string file = nativeFile("start.dat", simulationText({"0,255,1,255,255,15"}));
    RecordingSleeper sleeper;
    std::ostringstream out;
    cli::runPlay(cli::parseScenario("at 0 node 1 a2 0\n"), file, cli::PlayOptions{}, sleeper, out);
    const auto fields = readSimulationFields(file);
    EXPECT_EQ(fields[8], "0");
    EXPECT_EQ(fields[0], "Test circuit") << "the title stays";
    EXPECT_THROW(cli::runPlay(cli::parseScenario("at 0 node 2 a2 0\n"), file, cli::PlayOptions{}, sleeper, out), Failure)
        << "no node 2 in the image";
}

}  // namespace
}  // namespace quv::test

namespace quv::test {
namespace {

// Polls as the display does; the test's sleeper is the passing of time, and it changes the
// simulation file at chosen moments as a cell would.
class RecordTest : public CliTest {
protected:
    // Records from the simulation file for seconds while the cell changes it as changes says
    // (after pause N the file holds the text); the scenario recorded.
    std::string record(const std::string& first, std::map<int, std::string> changes, double seconds,
                       const std::string& historyFile = {})
    {
        inst.writeFile(kSimFile, first);
        CellClock clock;
        clock.inst = &inst;
        clock.changes = std::move(changes);
        cli::EventRecorder recorder;
        cli::ToolStart start;
        EXPECT_TRUE(cli::startToolModel("record", true, recorder, start));
        if (!start.circuit) return {};
        std::ostringstream scenarioText, out;
        cli::RecordOptions options;
        options.sim = true;
        options.seconds = seconds;
        options.historyFile = historyFile;
        cli::runRecord(options, *start.circuit, start.firstRead, start.firstResult, clock, [&] { return clock.t; }, scenarioText, out);
        return scenarioText.str();
    }

    struct CellClock : platform::Sleeper {
        double t = 0;
        std::map<int, std::string> changes;  // after pause N, the file holds this
        TempInstallation* inst = nullptr;
        int pauses = 0;
        void pause(std::chrono::milliseconds d) override
        {
            t += static_cast<double>(d.count()) / 1000.0;
            ++pauses;
            if (const auto it = changes.find(pauses); it != changes.end()) inst->writeFile(kSimFile, it->second);
        }
    };
};

TEST_F(RecordTest, EveryChangedImageBecomesAStepThatPlaysBackTheSame)
{
    const std::string ready = simulationText({"0,255,1,247,255,15", "1,255,1,247,255,6"});
    const std::string estop = simulationText({"0,253,1,245,253,15", "1,255,1,247,255,6"});
    const std::string timeout = simulationText({"0,253,1,245,253,15", "255,0,0,0,0,0"}, "2,1,0,0,0,0");
    const cli::Scenario s = cli::parseScenario(record(ready, {{3, estop}, {6, timeout}}, 2));
    // The first read, the two changes (0.6 s and 1.2 s), and the end.
    ASSERT_EQ(s.steps.size(), 4u);
    EXPECT_DOUBLE_EQ(s.steps[1].at, 0.6);
    EXPECT_DOUBLE_EQ(s.steps[2].at, 1.2);
    EXPECT_EQ(s.changesOf(s.steps[3]).front().kind, cli::ScenarioChange::Kind::End);
    const std::vector<int32_t> timedOut = s.imageOf(s.changesOf(s.steps[2]).front()).values;
    EXPECT_EQ(timedOut[10], 255) << "the time-out marker is recorded as the driver sent it";
    EXPECT_EQ(timedOut[16], 2) << "the error code of the protocol";

    // Played back, each step gives the display the image the cell gave it.
    const std::string copy = (inst.root() / "copy.dat").string();
    struct Compare : platform::Sleeper {
        std::vector<std::vector<std::string>> seen;
        std::string file;
        void pause(std::chrono::milliseconds) override { seen.push_back(readSimulationFields(file)); }
    } compare;
    compare.file = copy;
    std::ostringstream playOut;
    cli::runPlay(s, copy, cli::PlayOptions{}, compare, playOut);
    ASSERT_EQ(compare.seen.size(), 3u);
    const auto imageOf = [](const std::vector<std::string>& fields) { return std::vector<std::string>(fields.begin() + 1, fields.end()); };
    EXPECT_EQ(imageOf(compare.seen[0]), imageOf(splitSimulationFields(ready)));
    EXPECT_EQ(imageOf(compare.seen[1]), imageOf(splitSimulationFields(estop)));
    EXPECT_EQ(imageOf(compare.seen[2]), imageOf(splitSimulationFields(timeout)));
}


TEST_F(RecordTest, TheHistoryFileListsEveryDropOfABouncingInput)
{
    // The emergency stop of node 1 opens twice: for 200 ms and for 600 ms.
    const std::string ready = simulationText({"0,255,1,247,255,15", "1,255,1,247,255,6"});
    const std::string estop = simulationText({"0,253,1,245,253,15", "1,255,1,247,255,6"});
    const std::string historyFile = (inst.root() / "history.csv").string();
    record(ready, {{3, estop}, {4, ready}, {6, estop}, {9, ready}}, 2.4, historyFile);

    std::ifstream in(historyFile, std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(csv.starts_with("time,node,input,old,new,state,input_no,first_out\r\n")) << csv;
    const auto events = history::parseCsv(csv);
    ASSERT_EQ(events.size(), 4u) << csv;
    const int16_t eStop = 7;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].node, 1);
        EXPECT_EQ(events[i].input, eStop);
        EXPECT_EQ(events[i].inputText, "QuvDiagEStopX") << "the state's name in the display's language";
        EXPECT_EQ(events[i].newValue, i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(events[i].oldValue, i % 2 == 0 ? 0 : 1) << i;
    }
    EXPECT_EQ(events[0].state, kNodeNotReady);
    EXPECT_EQ(events[1].state, kNodeReady);
    // Each drop follows a read with every node ready: each is first-out; the returns are not.
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].firstOut, i % 2 == 0) << i;
    using std::chrono::milliseconds;
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(events[1].at - events[0].at), milliseconds(200));
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(events[3].at - events[2].at), milliseconds(600));
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(events[2].at - events[0].at), milliseconds(600));
}

// With HistorySize=100 the ring keeps 100 events and the file never more than 110, however long
// the recording: at the event past that the file is written anew with the newest 100.
TEST_F(RecordTest, TheHistoryFileStaysWithinHistorySizeAndATenth)
{
    {
        std::ofstream conf(inst.root() / "quvdiag.conf", std::ios::app);
        conf << "HistorySize=100\n";
    }
    auto previous = platform::install(
        std::make_unique<platform::Platform>(platform::loadPlatformSettings(inst.root() / "quvdiag.conf")));
    ASSERT_EQ(platform::current().settings().historySize, 100u);

    // The emergency stop of node 1 opens and closes at every poll: one event each.
    const std::string ready = simulationText({"0,255,1,247,255,15", "1,255,1,247,255,6"});
    const std::string estop = simulationText({"0,253,1,245,253,15", "1,255,1,247,255,6"});
    std::map<int, std::string> toggles;
    for (int n = 1; n <= 300; ++n) toggles[n] = n % 2 == 1 ? estop : ready;
    const std::string historyFile = (inst.root() / "history.csv").string();
    record(ready, toggles, 300 * 0.2, historyFile);
    platform::install(std::move(previous));

    std::ifstream in(historyFile, std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), {});
    const auto events = history::parseCsv(csv);
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), events.size() + 1) << csv;
    EXPECT_GE(events.size(), 100u);
    EXPECT_LE(events.size(), 110u);
    // The newest events, each the opposite of the one before, the last the newest toggle.
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i].oldValue, events[i - 1].newValue) << i;
    EXPECT_LT(events[events.size() - 2].at, events.back().at);
}

}  // namespace
}  // namespace quv::test
