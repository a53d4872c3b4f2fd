// The observers of a display's polls: which moments a feed tells and when, that one observer's
// failure or leaving harms no other, and the change history kept by its observer (baseline,
// changed reads, liveness, the file) on a headless display in simulation, on the test's clock.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "control/viewtype.h"
#include "history/changehistory.h"
#include "history/firstoutobserver.h"
#include "history/historycsv.h"
#include "history/historyrecorder.h"
#include "history/pollfeed.h"
#include "history/pollobserver.h"
#include "platform/clock.h"
#include "shell/shell_fixture.h"

namespace quv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TestClock : public platform::Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override { return std::chrono::steady_clock::time_point{} + now; }
    std::chrono::system_clock::time_point wallNow() const override { return std::chrono::system_clock::time_point{} + 24h + now; }
    std::chrono::milliseconds now{1000};
};

// Every moment it hears as a line: "started", "polled", "changed", "live" / "not live".
class Recorder : public history::PollObserver {
public:
    void started(const shell::QuvDiagDisplay&) override { heard.push_back("started"); }
    void polled(const shell::QuvDiagDisplay&) override { heard.push_back("polled"); }
    void changedRead(const shell::QuvDiagDisplay&) override { heard.push_back("changed"); }
    void liveChanged(const shell::QuvDiagDisplay&, const shell::LiveState& s) override { heard.push_back(s.live ? "live" : "not live"); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

class PollFeedTest : public test::ShellTest {
protected:
    // Three nodes in simulation (node 2's emergency stop open with openAtStart), laid out,
    // started, and the feed told.
    void start(bool openAtStart = false)
    {
        configurationFile();
        estop(openAtStart);
        auto s = services();
        s.clock = &clock;
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
        display->setListener(&host);
        feed = std::make_unique<history::PollFeed>(*display);
        for (auto* o : observers) feed->subscribe(*o);
        display->InitQuv(true);
        feed->started();
    }
    void tick()
    {
        clock.now += 200ms;
        ASSERT_TRUE(loop.tick(timer()));
    }
    void estop(bool open) { eStopImage(open); }
    // Node 2's emergency stop opens and closes again, a read each.
    void dropAndRestore()
    {
        estop(true);
        tick();
        estop(false);
        tick();
    }

    TestClock clock;
    Recorder recorder;
    std::vector<history::PollObserver*> observers{&recorder};
    std::unique_ptr<history::PollFeed> feed;
};

TEST_F(PollFeedTest, EachMomentIsToldOnceAndInOrder)
{
    start();
    EXPECT_EQ(recorder.take(), (Heard{"started", "live"}));
    tick();
    EXPECT_EQ(recorder.take(), Heard{"polled"}) << "an unchanged read is a poll, nothing more";
    estop(true);
    tick();
    EXPECT_EQ(recorder.take(), (Heard{"changed", "polled"})) << "the end of the tick comes after what it read";
    EXPECT_EQ(feed->lastChangedRead(), clock.wallNow());

    // Halted after that changed read: the display's new-data flag is left as it was, yet these
    // ticks read nothing.
    display->setbIsRun(false);
    tick();
    EXPECT_EQ(recorder.take(), (Heard{"polled", "not live"}));
    tick();
    EXPECT_EQ(recorder.take(), Heard{"polled"}) << "the same reason again is no change";
    display->setbIsRun(true);
    tick();
    EXPECT_EQ(recorder.take(), (Heard{"polled", "live"}));

    // Back from a detail view, the circuit view reads once more (the host returns to it).
    host.onCloseView = [this](int16_t&) { display->setiViewType(control::kViewCircuit); };
    display->ShowState();
    recorder.take();
    display->CloseView();
    feed->viewClosed();
    EXPECT_EQ(recorder.take(), Heard{"changed"});

    // Polls that stop coming: not live once the host's clock says so, without a tick.
    timer().setEnabled(false);
    clock.now += 1s;
    feed->judgeLive();
    EXPECT_EQ(recorder.take(), Heard{"not live"});

    // A new start begins again.
    display->InitQuv(true);
    feed->started();
    EXPECT_EQ(recorder.take(), (Heard{"started", "live"}));
    EXPECT_FALSE(feed->lastChangedRead().has_value());
}

// One observer that throws, or leaves while it is told something, costs the others nothing.
TEST_F(PollFeedTest, AnObserversFailureOrLeavingIsItsOwn)
{
    struct Throwing : history::PollObserver {
        void polled(const shell::QuvDiagDisplay&) override { throw std::runtime_error("observer failed"); }
    } throwing;
    struct Leaving : history::PollObserver {
        history::PollFeed* feed = nullptr;
        history::PollObserver* alsoGone = nullptr;
        int polls = 0;
        void polled(const shell::QuvDiagDisplay&) override
        {
            ++polls;
            feed->unsubscribe(*this);
            feed->unsubscribe(*alsoGone);
        }
    } leaving;
    Recorder gone;
    observers = {&throwing, &leaving, &gone, &recorder};
    start();
    leaving.feed = feed.get();
    leaving.alsoGone = &gone;
    recorder.take();
    gone.take();
    tick();
    tick();
    EXPECT_EQ(leaving.polls, 1);
    EXPECT_EQ(gone.take(), Heard{}) << "left before its turn";
    EXPECT_EQ(recorder.take(), (Heard{"polled", "polled"})) << "after the one that throws";
    EXPECT_TRUE(display->bIsRun()) << "the poll went on";
}

TEST_F(PollFeedTest, NothingIsToldOnceTheFeedIsGone)
{
    start();
    recorder.take();
    feed.reset();
    tick();
    EXPECT_EQ(recorder.take(), Heard{});
}

class HistoryRecorderTest : public PollFeedTest {
protected:
    std::vector<history::HistoryEvent> nodeEvents() const
    {
        std::vector<history::HistoryEvent> r;
        for (const auto& e : history->history().events())
            if (e.node != history::kCircuit) r.push_back(e);
        return r;
    }
    std::vector<int> liveEvents() const
    {
        std::vector<int> r;
        for (const auto& e : history->history().events())
            if (e.input == history::kInputLive) r.push_back(e.newValue);
        return r;
    }
    void record(const fs::path& file = {})
    {
        history = std::make_unique<history::HistoryRecorder>(100, file, [this](const std::string& why) { failures.push_back(why); });
        history->onChange = [this] { ++changes; };
        observers.push_back(history.get());
    }

    std::unique_ptr<history::HistoryRecorder> history;
    std::vector<std::string> failures;
    int changes = 0;
};

TEST_F(HistoryRecorderTest, AStartIsTheBaselineAndEachChangedReadAddsWhatChanged)
{
    record();
    start(true);
    EXPECT_TRUE(nodeEvents().empty()) << "open at the start: the baseline, no event";
    estop(false);
    tick();
    estop(true);
    tick();
    tick();  // unchanged: nothing
    const auto events = nodeEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.node, 2);
        EXPECT_EQ(e.input, 7);
    }
    EXPECT_EQ(events[0].newValue, 0);
    EXPECT_EQ(events[0].state, kNodeReady) << "the state the tile shows";
    EXPECT_EQ(events[1].newValue, 1);
    EXPECT_EQ(events[1].state, kNodeNotReady);
    EXPECT_EQ(events[1].at, clock.wallNow() - 200ms) << "the time of its poll";
    EXPECT_GT(changes, 0);

    // A restart compares with nothing: the input that opened meanwhile is its baseline.
    estop(false);
    display->InitQuv(true);
    feed->started();
    EXPECT_EQ(nodeEvents().size(), 2u);
}

TEST_F(HistoryRecorderTest, EachChangeOfLivenessIsOneEvent)
{
    record();
    start();
    tick();
    display->setbIsRun(false);
    tick();
    tick();
    fs::remove(inst.native(kSimFile));  // another reason, still not live
    tick();
    display->setbIsRun(true);
    simulationFile(3);
    tick();
    EXPECT_EQ(liveEvents(), (std::vector<int>{1, 0, 1}));
}

TEST_F(HistoryRecorderTest, TheFileKeepsEveryEventAndIsReadBackByTheNextRecorder)
{
    const fs::path csv = inst.native("C:\\history.csv");
    record(csv);
    start();
    dropAndRestore();
    const std::vector<history::HistoryEvent> kept(history->history().events().begin(), history->history().events().end());
    ASSERT_EQ(nodeEvents().size(), 2u);
    std::ifstream in(csv, std::ios::binary);
    EXPECT_EQ(history::parseCsv(std::string(std::istreambuf_iterator<char>(in), {})), kept);
    EXPECT_TRUE(failures.empty());

    history::HistoryRecorder again(100, csv);
    EXPECT_EQ(std::vector<history::HistoryEvent>(again.history().events().begin(), again.history().events().end()), kept);
}

// The file of a display polled for long stays within the ring's size (HistorySize, 100 here) and
// a tenth: at the event past that it is written anew with the ring's events.
TEST_F(HistoryRecorderTest, TheFileStaysWithinTheRingAndATenthWhileTheDisplayPolls)
{
    const fs::path csv = inst.native("C:\\history.csv");
    record(csv);
    start();
    std::size_t most = 0;
    for (int i = 0; i < 150; ++i) {
        dropAndRestore();
        std::ifstream in(csv, std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        const auto inFile = history::parseCsv(text);
        ASSERT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), inFile.size() + 1) << i;
        ASSERT_LE(inFile.size(), history::HistoryFile::limitFor(100)) << i;
        most = std::max(most, inFile.size());
        // The newest in the file are the ring's.
        const auto& ring = history->history().events();
        ASSERT_GE(inFile.size(), std::min<std::size_t>(ring.size(), 100)) << i;
        ASSERT_TRUE(std::equal(ring.begin(), ring.end(), inFile.end() - static_cast<std::ptrdiff_t>(ring.size()))) << i;
    }
    EXPECT_EQ(history->history().events().size(), 100u);
    EXPECT_EQ(most, 110u);
    EXPECT_TRUE(failures.empty());
}

TEST_F(HistoryRecorderTest, AFileThatCannotBeWrittenIsToldOnceAndTheHistoryGoesOn)
{
    const fs::path folder = inst.native("C:\\locked");
    fs::create_directories(folder);
    fs::path csv = folder / "history.csv";
    // A folder where the file should be: neither read back nor written.
    fs::create_directory(csv);
    record(csv);
    start();
    dropAndRestore();
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(nodeEvents().size(), 2u);
}

// The first-out of a display as an observer: the start's baseline, the read that fixes it (and
// the history's flag on that read's events, in the file too), a later drop, the acknowledge,
// and what the host hears.
class FirstOutObserverTest : public HistoryRecorderTest {
protected:
    // Three nodes, each ready but for those whose emergency stop is open.
    void open(std::set<int> nodes)
    {
        DiagData ready{};
        ready.InDataA1 = ready.InDataA2 = ready.InDataB1 = ready.InDataB2 = 255;
        ready.ModType = 1;
        std::vector<DiagData> image(3, ready);
        for (const int n : nodes) {
            DiagData& d = image[static_cast<std::size_t>(n - 1)];
            d.InDataA1 = d.InDataB1 = d.InDataB2 = 253;
        }
        simulationImage(image);
    }
    void follow(const fs::path& file = {})
    {
        observers.insert(observers.begin(), &firstOut);
        record(file);
        history->followFirstOut(&firstOut);
        firstOut.changed.connect([this](const history::FirstOut& f) { told.push_back(f.nodes()); });
    }
    // The events of node n's emergency stop, with their flags.
    std::vector<bool> flags(int16_t node) const
    {
        std::vector<bool> r;
        for (const auto& e : nodeEvents())
            if (e.node == node) r.push_back(e.firstOut);
        return r;
    }

    history::FirstOutObserver firstOut;
    std::vector<std::vector<int16_t>> told;
};

TEST_F(FirstOutObserverTest, TheFirstChangedReadThatTurnsTilesFixesItAndItsEventsAreFlagged)
{
    const fs::path csv = inst.native("C:\\history.csv");
    follow(csv);
    start(true);  // node 2 open at the start: the baseline
    EXPECT_TRUE(firstOut.nodes().empty());
    open({2, 3});
    tick();
    EXPECT_EQ(firstOut.nodes(), (std::vector<int16_t>{3})) << "node 2 was not ready before";
    open({1, 2, 3});
    tick();
    EXPECT_EQ(firstOut.nodes(), (std::vector<int16_t>{3})) << "a later drop adds nothing";
    EXPECT_EQ(flags(3), std::vector<bool>{true});
    EXPECT_EQ(flags(1), std::vector<bool>{false});
    EXPECT_EQ(told, (std::vector<std::vector<int16_t>>{{3}}));

    firstOut.acknowledge();
    EXPECT_TRUE(firstOut.nodes().empty());
    open({1, 2});
    tick();
    EXPECT_TRUE(firstOut.nodes().empty()) << "a tile turning ready is no drop";
    open({1, 2, 3});
    tick();
    EXPECT_EQ(firstOut.nodes(), (std::vector<int16_t>{3}));
    EXPECT_EQ(flags(3), (std::vector<bool>{true, false, true}));

    // Every tile ready clears it: the history keeps the flags of what was.
    open({});
    tick();
    EXPECT_TRUE(firstOut.nodes().empty());
    EXPECT_EQ(told, (std::vector<std::vector<int16_t>>{{3}, {}, {3}, {}}));
    std::ifstream in(csv, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::vector<history::HistoryEvent> kept(history->history().events().begin(), history->history().events().end());
    EXPECT_EQ(history::parseCsv(text), kept) << text;
}

TEST_F(FirstOutObserverTest, DropsWithinOneReadAreFirstOutTogetherAndAStartBeginsAgain)
{
    follow();
    start();
    open({1, 3});
    tick();
    EXPECT_EQ(firstOut.nodes(), (std::vector<int16_t>{1, 3}));
    EXPECT_EQ(flags(1), std::vector<bool>{true});
    EXPECT_EQ(flags(3), std::vector<bool>{true});

    // A new start takes what it finds as the baseline.
    display->InitQuv(true);
    feed->started();
    EXPECT_TRUE(firstOut.nodes().empty());
    open({1, 2, 3});
    tick();
    EXPECT_EQ(firstOut.nodes(), (std::vector<int16_t>{2}));
}

// Back from the state view the tiles show what dropped meanwhile, in the read of the return.
TEST_F(FirstOutObserverTest, DropsWhileADetailViewIsOpenCountInTheReadOfTheReturn)
{
    follow();
    start();
    host.onCloseView = [this](int16_t&) { display->setiViewType(control::kViewCircuit); };
    display->ShowState();
    open({2});
    tick();
    open({2, 3});
    tick();
    EXPECT_TRUE(firstOut.nodes().empty()) << "the tiles are not refreshed under a detail view";
    display->CloseView();
    feed->viewClosed();
    EXPECT_EQ(firstOut.nodes(), (std::vector<int16_t>{2, 3}));
}

}  // namespace
}  // namespace quv
