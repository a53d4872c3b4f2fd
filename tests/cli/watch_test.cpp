// watch: one line per change of one cell, the connection when it changes, the whole plant only
// on request; against a broker of the test's own (skipped without mosquitto), and the lines'
// bookkeeping without one.
#include <nlohmann/json.hpp>

#include <mutex>
#include <streambuf>
#include <thread>

#include "cli_fixture.h"
#include "common/broker.h"
#include "common/quvtest.h"
#include "mqtt/statepublisher.h"
#include "watchlines.h"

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

TEST(WatchLines, EachLookTellsWhatIsNewAndNothingElse)
{
    const CellSummary a = summary("a", CellPresence::Online, 1, 2);
    const CellSummary b = summary("b", CellPresence::Online, 0, 0);
    CellSummary aResent = a;
    aResent.lastHeard += 1s;
    CellSummary aReady = a;
    aReady.worstState = 0;
    aReady.notReady = 0;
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
        EXPECT_EQ(changes.look(l.connected, l.cells), l.lines);
    }
    EXPECT_EQ(cli::plantLine(true, {a}), R"({"connected":true,"cells":[)" + aLine + "]}");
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
