// watch: one line per change of one cell, the connection when it changes, the whole plant only
// on request; against a broker of the test's own (skipped without mosquitto), and the lines'
// bookkeeping without one.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <streambuf>
#include <thread>

#include "cli_fixture.h"
#include "common/broker.h"
#include "common/quvtest.h"
#include "mqtt/statepublisher.h"
#include "mqtt/statepayload.h"
#include "watchlines.h"
#include "watchqueue.h"

namespace quv::test {
namespace {

using namespace std::chrono_literals;
using mqtt::CellPresence;
using mqtt::CellSummary;
using nlohmann::json;

CellSummary summary(const std::string& cell, CellPresence presence, int16_t worst, int notReady)
{
    CellSummary c;
    c.cell = cell;
    c.presence = presence;
    c.live = true;
    c.worstState = worst;
    c.notReady = notReady;
    c.nodeCount = 10;
    c.lastStateAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045));
    c.lastHeard = std::chrono::steady_clock::now();
    return c;
}

// Cell a as looks and changes find it: not ready, the same resent a second later, all ready.
struct CellA {
    CellSummary a = summary("a", CellPresence::Online, 1, 2);
    CellSummary aResent = resent(a);
    CellSummary aReady = ready(a);

    static CellSummary resent(CellSummary s)
    {
        s.lastHeard += 1s;
        return s;
    }
    static CellSummary ready(CellSummary s)
    {
        s.worstState = 0;
        s.notReady = 0;
        return s;
    }
};

TEST(WatchLines, EachLookTellsWhatIsNewAndNothingElse)
{
    const auto [a, aResent, aReady] = CellA{};
    const CellSummary b = summary("b", CellPresence::Online, 0, 0);
    CellSummary bStale = b;
    bStale.presence = CellPresence::Stale;
    const std::string aLine = R"({"cell":"a","presence":"online","live":true,"notLiveReason":"","worstState":1,)"
                              R"("notReady":2,"nodeCount":10,"lastStateAt":"2026-12-26T01:02:03.045Z"})";
    struct Look {
        const char* what;
        bool connected;
        std::vector<CellSummary> cells;
        std::vector<std::string> lines;
    };
    const Look looks[] = {
        {"at first the connection, whatever it is", false, {}, {R"({"connected":false})"}},
        {"nothing new", false, {}, {}},
        {"connected, two cells known", true, {a, b}, {R"({"connected":true})", aLine, cli::cellLine(b)}},
        {"a cell resent the same state", true, {aResent, b}, {}},
        {"one cell changed", true, {aReady, b}, {cli::cellLine(aReady)}},
        {"one went stale, the other back", true, {bStale, a}, {cli::cellLine(bStale), aLine}},
        {"one forgotten", true, {bStale}, {R"({"cell":"a","removed":true})"}},
        {"the broker lost", false, {bStale}, {R"({"connected":false})"}},
        {"all forgotten", false, {}, {R"({"cell":"b","removed":true})"}},
        {"a forgotten cell comes back", false, {a}, {aLine}},
    };
    cli::PlantChanges changes;
    for (const Look& l : looks) {
        SCOPED_TRACE(l.what);
        EXPECT_EQ(changes.look(mqtt::PlantSnapshot{0, l.connected, l.cells}), l.lines);
    }
    EXPECT_EQ(cli::plantLine(true, {a}), R"({"connected":true,"cells":[)" + aLine + "]}");
}

// Each change the watcher tells is a line of its cell, in the order told, however close together;
// a change the look before already held, or one that leaves the summary as printed, is none.
TEST(WatchLines, EachChangeToldIsALineOfItsCellInTheOrderTold)
{
    const auto [a, aResent, aReady] = CellA{};
    const CellSummary c = summary("c", CellPresence::Online, 2, 1);
    CellSummary cStale = c;
    cStale.presence = CellPresence::Stale;
    const CellSummary d = summary("d", CellPresence::Unknown, 0, 0);
    using mqtt::CellChange;
    using mqtt::PlantSnapshot;
    using mqtt::WatcherChange;
    struct Step {
        const char* what;
        std::optional<PlantSnapshot> look;  // else the change
        WatcherChange change;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {"the first look at generation 3", PlantSnapshot{3, false, {a}}, {}, {R"({"connected":false})", cli::cellLine(a)}},
        {"a change older than the look", {}, {2, {}, {{"a", aReady}}}, {}},
        {"the look's own change, told after it", {}, {3, {}, {{"a", aReady}}}, {}},
        {"connected", {}, {4, true, {}}, {R"({"connected":true})"}},
        {"the connection told again as it is", {}, {5, true, {}}, {}},
        {"the same state resent", {}, {6, {}, {{"a", aResent}}}, {}},
        {"one cell back to back: ready", {}, {7, {}, {{"a", aReady}}}, {cli::cellLine(aReady)}},
        {"one cell back to back: not ready", {}, {8, {}, {{"a", a}}}, {cli::cellLine(a)}},
        {"one cell back to back: ready again", {}, {9, {}, {{"a", aReady}}}, {cli::cellLine(aReady)}},
        {"a cell never printed forgotten for a new one", {}, {10, {}, {{"b", std::nullopt}, {"c", c}}}, {cli::cellLine(c)}},
        {"a printed cell forgotten for another", {}, {11, {}, {{"a", std::nullopt}, {"d", d}}},
         {R"({"cell":"a","removed":true})", cli::cellLine(d)}},
        {"a stale look: one of two went stale", {}, {12, {}, {{"c", cStale}, {"d", d}}}, {cli::cellLine(cStale)}},
        {"a cell forgotten twice", {}, {13, {}, {{"a", std::nullopt}}}, {}},
        {"the broker lost", {}, {14, false, {}}, {R"({"connected":false})"}},
        {"a catch-up look: one gone, one back", PlantSnapshot{20, false, {cStale, a}}, {},
         {cli::cellLine(a), R"({"cell":"d","removed":true})"}},
        {"a change the catch-up held", {}, {19, {}, {{"a", aReady}}}, {}},
        {"after it", {}, {21, {}, {{"a", aReady}}}, {cli::cellLine(aReady)}},
    };
    cli::PlantChanges changes;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.look ? changes.look(*s.look) : changes.take(s.change), s.lines);
    }
}

// The watcher's thread never waits for watch: beyond the limit a change is only counted, until
// watch takes what waits.
TEST(WatchQueue, KeepsChangesInOrderUpToItsLimitAndCountsTheRest)
{
    cli::ChangeQueue q(2);
    const auto now = std::chrono::steady_clock::now();
    EXPECT_FALSE(q.wait(now)) << "nothing waits";
    for (uint64_t g = 1; g <= 4; ++g) q.add({g, {}, {}});
    EXPECT_TRUE(q.wait(now));
    cli::ChangeQueue::Taken t = q.take();
    ASSERT_EQ(t.changes.size(), 2u);
    EXPECT_EQ(t.changes[0].generation, 1u);
    EXPECT_EQ(t.changes[1].generation, 2u);
    EXPECT_EQ(t.missed, 2u);
    EXPECT_FALSE(q.wait(now)) << "all taken";
    // A take makes room again, and the count starts anew.
    q.add({5, {}, {}});
    t = q.take();
    ASSERT_EQ(t.changes.size(), 1u);
    EXPECT_EQ(t.changes[0].generation, 5u);
    EXPECT_EQ(t.missed, 0u);
}

// What a command writes, line by line, readable while it still runs.
class LineRecorder : public std::streambuf {
public:
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof()) put(static_cast<char>(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i) put(s[i]);
        return n;
    }

private:
    void put(char c)
    {
        std::lock_guard lock(mutex_);
        if (c == '\n') {
            lines_.push_back(std::move(line_));
            line_.clear();
        } else {
            line_ += c;
        }
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::string line_;
};

class WatchTest : public CliTest, protected BrokerFixture {
protected:
    void SetUp() override
    {
        if (!startBroker()) return;
        std::ofstream(inst.root() / "quvdiag.conf", std::ios::app) << "[MQTT]\nHost=127.0.0.1\nPort=" << port << "\nCell=clitest\n";
    }
    std::unique_ptr<mqtt::StatePublisher> publisher(const std::string& cell) const
    {
        mqtt::MqttSettings settings;
        settings.port = port;
        settings.cell = cell;
        settings.clientId = "quvdiag-test-" + cell;
        return std::make_unique<mqtt::StatePublisher>(settings);
    }
    // A state whose nodes after the first count notReady nodes not ready.
    static mqtt::CircuitState stateWith(int notReady)
    {
        mqtt::CircuitState s;
        s.readAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045)) + notReady * 1s;
        s.outcome = PollOutcomeClass::ReadChanged;
        s.live = true;
        for (int16_t nr = 1; nr <= 10; ++nr) {
            mqtt::NodeState n;
            n.number = nr;
            n.typeName = "PWR";
            n.displayState = nr <= notReady ? 1 : 0;
            s.nodes.push_back(n);
        }
        return s;
    }
};

std::vector<json> parsed(const std::vector<std::string>& lines)
{
    std::vector<json> r;
    for (const auto& l : lines) r.push_back(json::parse(l));
    return r;
}

// Two cells change one after the other, each change waited for in watch's output before the
// next: every change is one line of its cell, in order, and no line is the whole plant.
TEST_F(WatchTest, EveryChangeOfACellIsOneLineOfThatCell)
{
    const auto a = publisher("cellA"), b = publisher("cellB");
    LineRecorder recorder;
    std::ostream out(&recorder);
    int rc = -1;
    std::thread watch([&] { rc = cli::cmdWatch({"--for", "4"}, out); });
    const auto cellLines = [&](const std::string& cell) {
        std::vector<json> r;
        for (const json& j : parsed(recorder.lines()))
            if (j.contains("cell") && j["cell"] == cell) r.push_back(j);
        return r;
    };
    constexpr int kChanges = 8;
    for (int k = 0; k < kChanges; ++k) {
        SCOPED_TRACE(k);
        mqtt::StatePublisher& p = k % 2 ? *b : *a;
        const std::string cell = k % 2 ? "cellB" : "cellA";
        p.publish(stateWith(k));
        ASSERT_TRUE(p.settle(4000ms));
        EXPECT_TRUE(eventually([&] {
            const auto lines = cellLines(cell);
            return !lines.empty() && lines.back()["notReady"] == k;
        }, 5000ms));
    }
    watch.join();
    EXPECT_EQ(rc, 0);
    const std::vector<json> all = parsed(recorder.lines());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), json::parse(R"({"connected":false})"));
    EXPECT_NE(std::find(all.begin(), all.end(), json::parse(R"({"connected":true})")), all.end());
    for (const json& j : all) EXPECT_FALSE(j.contains("cells")) << j.dump();
    for (const char* cell : {"cellA", "cellB"}) {
        SCOPED_TRACE(cell);
        // Every state of the cell, in order. Its status may come before its first state or after
        // it (then the state shows once with presence "unknown", once "online"); no line repeats
        // the one before it: a state resent gives none.
        const std::vector<json> lines = cellLines(cell);
        for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]) << i;
        std::vector<int> notReady;
        for (const json& j : lines)
            if (!j["lastStateAt"].is_null() && (notReady.empty() || notReady.back() != j["notReady"].get<int>()))
                notReady.push_back(j["notReady"].get<int>());
        const int first = cell == std::string("cellA") ? 0 : 1;
        std::vector<int> expected;
        for (int k = first; k < kChanges; k += 2) expected.push_back(k);
        EXPECT_EQ(notReady, expected);
        const json last = cellLines(cell).back();
        EXPECT_EQ(last["presence"], "online");
        EXPECT_EQ(last["live"], true);
        EXPECT_EQ(last["worstState"], 1);
        EXPECT_EQ(last["nodeCount"], 10);
    }
    EXPECT_EQ(cellLines("cellA").back()["lastStateAt"], "2026-12-26T01:02:09.045Z");
}

// States of one cell sent back to back by a client of the library's own, none waiting for
// another: each that changes the cell's summary is a line, in the order sent; one that changes
// nothing of it (the same state again, an input no summary shows) is none.
TEST_F(WatchTest, StatesOfOneCellSentBackToBackAreALineEach)
{
    LineRecorder recorder;
    std::ostream out(&recorder);
    int rc = -1;
    std::thread watch([&] { rc = cli::cmdWatch({"--for", "4"}, out); });
    const auto cellLines = [&] {
        std::vector<json> r;
        for (const json& j : parsed(recorder.lines()))
            if (j.value("cell", "") == "burst") r.push_back(j);
        return r;
    };
    // Retained, so that watch hears it however late it subscribes; once heard, the subscription
    // is in place for the burst.
    ASSERT_TRUE(publishRaw(port, "quvdiag/burst/status", "online", true));
    ASSERT_TRUE(eventually([&] { return cellLines().size() == 1; }, 5000ms)) << testing::PrintToString(recorder.lines());

    // Up to ten nodes not ready and back down, each state read a second after the one before.
    const auto base = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045));
    std::vector<std::pair<std::string, std::string>> burst;
    std::vector<json> expected;
    for (int k = 0; k <= 20; ++k) {
        const int notReady = k <= 10 ? k : 20 - k;
        mqtt::CircuitState st = stateWith(notReady);
        st.readAt = base + k * 1s;
        burst.emplace_back("quvdiag/burst/state", mqtt::statePayload("burst", st));
        char at[32];
        std::snprintf(at, sizeof at, "2026-12-26T01:02:%02d.045Z", 3 + k);
        expected.push_back(json{{"cell", "burst"}, {"presence", "online"}, {"live", true}, {"notLiveReason", ""},
                                {"worstState", notReady > 0 ? 1 : 0}, {"notReady", notReady}, {"nodeCount", 10},
                                {"lastStateAt", at}});
        if (k == 5) burst.push_back(burst.back());  // the same state again
        if (k == 15) {
            st.nodes[9].inputs[3] = !st.nodes[9].inputs[3];
            burst.emplace_back("quvdiag/burst/state", mqtt::statePayload("burst", st));
        }
    }
    ASSERT_TRUE(publishRaw(port, burst));
    EXPECT_TRUE(eventually([&] { return cellLines().size() == 1 + expected.size(); }, 5000ms));
    watch.join();
    EXPECT_EQ(rc, 0);
    std::vector<json> lines = cellLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["lastStateAt"], nullptr) << "the status, before any state";
    lines.erase(lines.begin());
    EXPECT_EQ(lines, expected);
}

// --summary adds the whole plant: at once, then every SECONDS, beside the cells' own lines.
TEST_F(WatchTest, SummaryPrintsTheWholePlantOnRequest)
{
    const auto p = publisher("cellW");
    mqtt::CircuitState s = stateWith(0);
    s.nodes[0].displayState = 2;
    p->publish(s);
    ASSERT_TRUE(p->settle(4000ms));
    const auto r = run(cli::cmdWatch, {"--for", "1.3", "--summary", "0.4"});
    EXPECT_EQ(r.rc, 0);
    std::vector<json> plants, cells;
    for (const json& j : parsed(r.lines)) (j.contains("cells") ? plants : cells).push_back(j);
    // At 0, 0.4, 0.8 and 1.2 s; a late wake-up skips one rather than printing two at once.
    ASSERT_GE(plants.size(), 2u);
    EXPECT_LE(plants.size(), 4u);
    EXPECT_EQ(plants.front(), json::parse(R"({"connected":false,"cells":[]})")) << "the first at once";
    const json& last = plants.back();
    EXPECT_EQ(last["connected"], true);
    ASSERT_EQ(last["cells"].size(), 1u);
    EXPECT_EQ(last["cells"][0], json::parse(R"({"cell":"cellW","presence":"online","live":true,"notLiveReason":"",)"
                                            R"("worstState":2,"notReady":1,"nodeCount":10,)"
                                            R"("lastStateAt":"2026-12-26T01:02:03.045Z"})"));
    // Beside them the cell's own lines; the last shows what the last plant line shows. (Its
    // retained status may arrive after its state: then the state shows once as "unknown".)
    std::vector<json> ofCell;
    for (const json& j : cells)
        if (j.contains("cell")) ofCell.push_back(j);
    ASSERT_FALSE(ofCell.empty());
    EXPECT_LE(ofCell.size(), 2u);
    EXPECT_EQ(ofCell.back(), last["cells"][0]);
}

TEST_F(CliTest, WatchWrongUsage)
{
    for (const cli::Args& args : {cli::Args{"--for", "-1"}, cli::Args{"--for"}, cli::Args{"cellA"}, cli::Args{"--summary", "0"},
                                  cli::Args{"--summary"}, cli::Args{"--summary", "x"}}) {
        SCOPED_TRACE(args.back());
        EXPECT_THROW(run(cli::cmdWatch, args), cli::UsageError);
    }
}

}  // namespace
}  // namespace quv::test
