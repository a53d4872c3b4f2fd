// A cell watched over MQTT in a circuit model of its own: the state a simulated cell publishes,
// read back through the remote-cell driver, gives the same node records, display states and
// error texts as the source; a cell that is offline, silent or not live makes the read fail
// with a reason that names the cell.
#include <atomic>

#include "common/quvtest.h"
#include "diagnosis/diagclass.h"
#include "diagnosis/diagnosis_fixture.h"
#include "diagnosis/fake_driver.h"
#include "diagnosis/quvcircuit.h"
#include "common/broker.h"
#include "common/mqtt_clients.h"
#include "mqtt/circuitstateof.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/remotedriver.h"
#include "mqtt/statepublisher.h"
#include "platform/clock.h"
#include "shell/liveness.h"
#include "support/failure.h"

namespace quv::mqtt {
namespace {

using namespace std::chrono_literals;
using quv::test::eventually;

constexpr const char* kSimFile = "C:\\DOV\\util\\data.dat";
constexpr PublisherTiming kQuickPublisher{50ms, 200ms, 60'000ms};
constexpr WatcherTiming kQuickWatcher{50ms, 200ms, 150s};

// Time that moves only when the test says so; read on the watcher's thread.
class TestClock : public platform::Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override
    {
        return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(now.load());
    }
    std::chrono::system_clock::time_point wallNow() const override
    {
        return std::chrono::system_clock::time_point{} + std::chrono::milliseconds(now.load());
    }
    std::atomic<int64_t> now{3'600'000};
};

const auto settingsFor = quv::test::clientSettings;

// A good read just made, for a model that was started a moment ago.
shell::LiveState liveAfter(const PollOutcome& o)
{
    const auto now = std::chrono::steady_clock::now();
    shell::LiveHistory h;
    h.startedAt = now - 10s;
    if (wasRead(o.outcome)) h.lastGoodRead = now;
    return shell::judgeLiveness(o, h, now);
}

PollOutcome readOnce(QuvCircuit& c, int16_t& rc)
{
    Collection<QuvNode> records;
    rc = c.DiagRead(records);
    if (rc == DiagClass::kChanged) c.cNodes = records;
    PollOutcome o = c.readOutcome(rc);
    o.wallTime = std::chrono::system_clock::now();
    return o;
}

class RemoteCellTest : public quv::test::DiagnosisTest, protected quv::test::BrokerFixture {
protected:
    void SetUp() override
    {
        if (!startBroker()) return;
        quv::test::writeCompleteConfiguration(inst);
        // Two robots' worth of nodes, one not ready, one with a channel error; the protocol
        // reports communication errors.
        inst.writeFile(kSimFile,
                       "Remote cell\r\nNodes=4\r\n0,0,0,0\r\n0,255,1,247,255,15\r\n1,191,0,247,255,10\r\n"
                       "2,253,1,245,253,7\r\n3,255,1,247,255,6\r\n0,3,0,0,0,0\r\n");
    }

    std::unique_ptr<QuvCircuit> remoteModel(std::shared_ptr<const PlantWatcher> w, const std::string& cell)
    {
        QuvGlobal().bSimData = false;
        CircuitServices services;
        services.makeDriver = [w, cell] { return remoteCellDriver(w, cell); };
        services.sleeper = &sleeper;
        return std::make_unique<QuvCircuit>(services);
    }

    quv::test::CountingSleeper sleeper;
};

TEST_F(RemoteCellTest, AStateReadThroughTheRemoteDriverShowsWhatTheSourceShows)
{
    // The source: a simulated cell, read once and published.
    QuvGlobal().bSimData = true;
    QuvCircuit source;
    source.SetDataType(true);
    int16_t rc = 0;
    const PollOutcome o = readOnce(source, rc);
    ASSERT_EQ(rc, DiagClass::kChanged);
    source.ReadConfDat();
    const CircuitState published = circuitStateOf(source, o, liveAfter(o));
    const Collection<QuvNode> sourceNodes = source.cNodes;
    ASSERT_TRUE(published.live);
    ASSERT_EQ(published.nodes.size(), 4u);
    EXPECT_EQ(published.image.size(), 4u + 6 * 4 + 6);
    EXPECT_FALSE(published.errors.empty());
    // The label as the layout shows it: through the language (here the echo of its key).
    EXPECT_EQ(published.nodes[0].labels[0], "T(Teach pendant)");

    auto w = std::make_shared<PlantWatcher>(settingsFor(port, "watch"), kQuickWatcher, [](const std::string&) {});
    StatePublisher publisher(settingsFor(port, "remote1"), kQuickPublisher);
    publisher.publish(published);
    ASSERT_TRUE(eventually([&] {
        const auto s = w->summaryOf("remote1");
        return s && s->presence == CellPresence::Online && w->newestState("remote1");
    }, 5000ms));

    // The remote model: started on the remote driver, read once.
    auto remote = remoteModel(w, "remote1");
    EXPECT_EQ(remote->iInitOk, 0);
    EXPECT_EQ(remote->iExistNode, 4);
    remote->SetDataType(false);
    const PollOutcome ro = readOnce(*remote, rc);
    ASSERT_EQ(rc, DiagClass::kChanged) << ro.reason;
    remote->ReadConfDat();
    ASSERT_EQ(remote->cNodes.Count(), sourceNodes.Count());
    for (int32_t i = 1; i <= sourceNodes.Count(); ++i) {
        SCOPED_TRACE(i);
        const DiagData& a = sourceNodes(i).lDiagData;
        const DiagData& b = remote->cNodes(i).lDiagData;
        EXPECT_EQ(std::tie(a.NodeNo, a.InDataA1, a.InDataA2, a.InDataB1, a.InDataB2, a.ModType),
                  std::tie(b.NodeNo, b.InDataA1, b.InDataA2, b.InDataB1, b.InDataB2, b.ModType));
    }
    const CircuitState seen = circuitStateOf(*remote, ro, liveAfter(ro));
    EXPECT_EQ(seen.nodes, published.nodes);
    EXPECT_EQ(seen.errors, published.errors);
    EXPECT_EQ(seen.errorProtocol, published.errorProtocol);
    EXPECT_EQ(seen.image, published.image);
    EXPECT_TRUE(seen.live);
    // The next poll is unchanged, as for a local cell whose image stays.
    readOnce(*remote, rc);
    EXPECT_EQ(rc, DiagClass::kUnchanged);
}

TEST_F(RemoteCellTest, ACellThatIsNotLiveSilentOrOfflineFailsTheReadNamingTheCellAndWhy)
{
    TestClock clock;
    auto w = std::make_shared<PlantWatcher>(settingsFor(port, "watch"), kQuickWatcher, [](const std::string&) {}, &clock);

    // No state yet: the driver reports no start.
    EXPECT_EQ(remoteModel(w, "remote2")->iInitOk, QuvCircuit::kInitNoDriver);

    CircuitState s;
    s.readAt = std::chrono::system_clock::now();
    s.outcome = PollOutcomeClass::ReadChanged;
    s.live = true;
    NodeState n;
    n.number = 1;
    n.typeName = "PWR";
    s.nodes = {n};
    s.errorProtocol = {0, 0, 0, 0, 0, 0, 0};
    s.image = {0, 0, 0, 0, 0, 255, 1, 247, 255, 6, 0, 0, 0, 0, 0, 0};
    auto publisher = std::make_unique<StatePublisher>(settingsFor(port, "remote2"), kQuickPublisher);
    publisher->publish(s);
    ASSERT_TRUE(eventually(
        [&] {
            const auto x = w->summaryOf("remote2");
            return x && x->presence == CellPresence::Online && x->nodeCount == 1;
        },
        5000ms));
    auto remote = remoteModel(w, "remote2");
    ASSERT_EQ(remote->iInitOk, 0);
    remote->SetDataType(false);
    int16_t rc = 0;
    readOnce(*remote, rc);
    ASSERT_EQ(rc, DiagClass::kChanged);

    const auto failedWith = [&](const std::string& why) {
        const PollOutcome o = readOnce(*remote, rc);
        EXPECT_EQ(rc, DiagClass::kFailed);
        EXPECT_EQ(o.outcome, PollOutcomeClass::DriverCallFailed);
        EXPECT_EQ(o.failureNumber, errRemoteCellNotLive);
        EXPECT_EQ(o.subject, why);
        EXPECT_EQ(o.reason, "driver read failed (389): " + why);
        // After a while without a good read the picture is not live, for that reason.
        shell::LiveHistory h;
        h.startedAt = std::chrono::steady_clock::now() - 5s;
        const shell::LiveState live = shell::judgeLiveness(o, h, std::chrono::steady_clock::now());
        EXPECT_FALSE(live.live);
        EXPECT_EQ(shell::notLiveReasonText(live), why);
    };

    // Silent: nothing for three minutes on the watcher's clock.
    clock.now += 180'000;
    failedWith("T(QuvDiagRemoteCell|remote2): T(QuvDiagRemoteSilent|3 min)");
    clock.now -= 180'000;

    // Not live only for its error protocol: the cell read its circuit, and the image with the
    // protocol is delivered, to be judged here by the same rule.
    CircuitState protocol = s;
    protocol.live = false;
    protocol.notLiveReason = "error protocol 3, node data not read";
    protocol.errorProtocol = {3, 0, 0, 0, 0, 0, 0};
    protocol.image[10] = 3;
    publisher->publish(protocol);
    ASSERT_TRUE(eventually(
        [&] {
            const auto x = w->summaryOf("remote2");
            return x && !x->live;
        },
        5000ms));
    readOnce(*remote, rc);
    EXPECT_EQ(rc, DiagClass::kChanged);
    EXPECT_EQ(QuvGlobal().ErrProt[0], 3);

    CircuitState notLive = s;
    notLive.live = false;
    notLive.outcome = PollOutcomeClass::DriverNotAnswering;
    notLive.notLiveReason = "driver not answering";
    publisher->publish(notLive);
    ASSERT_TRUE(eventually(
        [&] {
            const auto x = w->summaryOf("remote2");
            return x && !x->live && x->notLiveReason == "driver not answering";
        },
        5000ms));
    failedWith("T(QuvDiagRemoteCell|remote2): T(QuvDiagRemoteNotLive|driver not answering)");

    publisher.reset();  // its goodbye: offline
    ASSERT_TRUE(eventually([&] { return w->summaryOf("remote2")->presence == CellPresence::Offline; }, 5000ms));
    failedWith("T(QuvDiagRemoteCell|remote2): T(QuvDiagRemoteOffline)");
    // The count is still answered: a display opened on the cell now builds its circuit, and its
    // reads say why it is not live.
    const auto reopened = remoteModel(w, "remote2");
    EXPECT_EQ(reopened->iInitOk, 0);
    EXPECT_EQ(reopened->iExistNode, 1);
}

TEST(RemoteCell, SilenceIsToldInSecondsThenMinutes)
{
    EXPECT_EQ(silenceText(0s), "0 s");
    EXPECT_EQ(silenceText(59s), "59 s");
    EXPECT_EQ(silenceText(60s), "1 min");
    EXPECT_EQ(silenceText(179s), "2 min");
}

}  // namespace
}  // namespace quv::mqtt
