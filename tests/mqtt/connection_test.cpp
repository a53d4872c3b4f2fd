// Why a client cannot connect, against real brokers on 127.0.0.1 (skipped without mosquitto):
// a refused login and the TLS errors of a wrong CA, an expired certificate and a certificate of
// another host, each logged once while the client keeps trying, in the status, and the same
// from the watcher on the same settings; a cause that changes is told again; a host that
// swallows the connection is given up on and never holds up the end. And the connection as a
// building block: a persistent session keeps what came while the client was away.
#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/broker.h"
#include "common/quvtest.h"
#include "common/mqtt_clients.h"
#include "mqtt/connection.h"
#include "mqtt/mqttlog.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/statepublisher.h"

namespace quv::mqtt {
namespace {

using namespace std::chrono_literals;
using quv::test::BrokerCertificate;
using quv::test::BrokerOptions;
using quv::test::eventually;
using quv::test::TestBroker;
using ::testing::HasSubstr;
using Lines = quv::test::LogLines;
const auto settingsFor = quv::test::clientSettings;

constexpr PublisherTiming kQuickPublisher{50ms, 200ms, 60s, 2s};
constexpr WatcherTiming kQuickWatcher{50ms, 200ms, 150s, 2s};

std::string cannotReach(int port) { return "cannot reach the MQTT broker 127.0.0.1:" + std::to_string(port) + ": "; }

struct Refusal {
    const char* name;
    BrokerOptions broker;
    bool trustOtherCa = false;  // the client's CAFile names a CA that did not sign the broker's certificate
    std::string user, password;  // the client's login
    ProblemKind kind;
    const char* says;
};

class ConnectionProblemTest : public ::testing::Test, protected quv::test::BrokerFixture {
protected:
    MqttSettings settingsOf(const Refusal& c, const std::string& cell) const
    {
        MqttSettings s = settingsFor(port, cell);
        if (c.broker.tls) s.caFile = c.trustOtherCa ? broker->otherCaFile() : broker->caFile();
        s.user = c.user;
        s.password = c.password;
        return s;
    }
};

// Every refusal is told with its reason, once however often the client tries again, and the
// status tells the same while it lasts; the watcher on the same settings says the same words.
TEST_F(ConnectionProblemTest, EachRefusalIsLoggedOnceWithItsReasonWhileTheClientKeepsTrying)
{
    const BrokerOptions login{false, BrokerCertificate::Good, "cell1", "s3cret"};
    const BrokerOptions tls{true, BrokerCertificate::Good, {}, {}};
    const BrokerOptions expired{true, BrokerCertificate::Expired, {}, {}};
    const BrokerOptions otherName{true, BrokerCertificate::OtherName, {}, {}};
    const Refusal cases[] = {
        {"wrong password", login, false, "cell1", "n0t-Th1s-0ne", ProblemKind::NotAuthorised, "not authorised for User=cell1"},
        {"anonymous refused", login, false, {}, {}, ProblemKind::NotAuthorised, "not authorised without a login"},
        {"wrong CA", tls, true, {}, {}, ProblemKind::UnknownCa, "TLS: unknown CA"},
        {"expired certificate", expired, false, {}, {}, ProblemKind::CertificateExpired, "TLS: the broker's certificate has expired"},
        {"host name mismatch", otherName, false, {}, {}, ProblemKind::HostNameMismatch,
         "TLS: host name mismatch: the broker's certificate is not made out to 127.0.0.1"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        if (!startBroker(c.broker)) return;
        Lines published, watched;
        {
            StatePublisher publisher(settingsOf(c, "cellP"), kQuickPublisher, published.sink());
            PlantWatcher watcher(settingsOf(c, "cellW"), kQuickWatcher, watched.sink());
            ASSERT_TRUE(eventually([&] { return publisher.status().connectFailures >= 3 && watcher.status().connectFailures >= 3; },
                                   10s))
                << published.all() << broker->why();
            const PublisherStatus s = publisher.status();
            EXPECT_FALSE(s.connected);
            EXPECT_EQ(s.problemKind, c.kind);
            EXPECT_THAT(s.problem, HasSubstr(c.says));
            const auto lines = published.starting(cannotReach(port));
            ASSERT_EQ(lines.size(), 1u) << published.all();
            EXPECT_EQ(lines[0], cannotReach(port) + s.problem);
            EXPECT_EQ(watched.starting(cannotReach(port)), lines) << watched.all();
            EXPECT_EQ(watcher.status().problem, s.problem);
        }
        // The password is never in a line.
        if (!c.password.empty()) {
            EXPECT_THAT(published.all() + watched.all(), ::testing::Not(HasSubstr(c.password)));
        }
        broker->stop();
    }
}

// The control of the cases above: with the right CA and login the same broker takes both.
TEST_F(ConnectionProblemTest, TheRightCaAndLoginConnect)
{
    const Refusal right{"right", {true, BrokerCertificate::Good, "cell1", "s3cret"}, false, "cell1", "s3cret",
                        ProblemKind::None, ""};
    if (!startBroker(right.broker)) return;
    Lines published;
    StatePublisher publisher(settingsOf(right, "cellR"), kQuickPublisher, published.sink());
    ASSERT_TRUE(eventually([&] { return publisher.status().connected; }, 10s)) << published.all();
    EXPECT_EQ(published.starting("connected to the MQTT broker 127.0.0.1:" + std::to_string(port)).size(), 1u);
    EXPECT_TRUE(publisher.status().problem.empty());
    EXPECT_EQ(publisher.status().problemKind, ProblemKind::None);
    EXPECT_TRUE(published.starting(cannotReach(port)).empty()) << published.all();
}

// Nobody on the port, then a broker that refuses the login, then one that takes it: a line per
// cause, and the status follows.
TEST_F(ConnectionProblemTest, ACauseThatChangesIsToldAgainAndAConnectionEndsTheProblem)
{
    if (!makeBroker()) return;
    Lines published;
    MqttSettings s = settingsFor(port, "cellC");
    s.user = "cell1";
    s.password = "s3cret";
    StatePublisher publisher(s, kQuickPublisher, published.sink());
    ASSERT_TRUE(eventually([&] { return publisher.status().connectFailures >= 3; }, 10s)) << published.all();
    EXPECT_EQ(publisher.status().problemKind, ProblemKind::Refused);

    TestBroker refusing({false, BrokerCertificate::Good, "cell1", "other", port});
    ASSERT_TRUE(refusing.start()) << refusing.why();
    ASSERT_TRUE(eventually([&] { return publisher.status().problemKind == ProblemKind::NotAuthorised; }, 10s)) << published.all();
    const uint64_t failures = publisher.status().connectFailures;
    ASSERT_TRUE(eventually([&] { return publisher.status().connectFailures >= failures + 2; }, 10s));
    refusing.stop();

    TestBroker taking({false, BrokerCertificate::Good, "cell1", "s3cret", port});
    ASSERT_TRUE(taking.start()) << taking.why();
    ASSERT_TRUE(eventually([&] { return publisher.status().connected; }, 10s)) << published.all();
    EXPECT_TRUE(publisher.status().problem.empty());

    const auto lines = published.starting(cannotReach(port));
    ASSERT_GE(lines.size(), 2u) << published.all();
    EXPECT_THAT(lines.front(), HasSubstr("refused: nothing listens there"));
    EXPECT_THAT(lines.back(), HasSubstr("not authorised for User=cell1"));
    // Between the two, at most the moment the refusing broker was stopped (a connection it
    // dropped at once) may have been told: never a cause twice in a row.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]) << published.all();
    EXPECT_EQ(published.starting("connected to the MQTT broker").size(), 1u) << published.all();
}

// A host that hears of the publisher's connection (its status line) is told of each change as
// it comes, with the status as it is then, and of nothing else: nobody on the port, a broker
// that takes it, the broker gone.
TEST_F(ConnectionProblemTest, EachChangeOfTheConnectionIsToldWithTheStatusOfThen)
{
    if (!makeBroker()) return;
    std::mutex m;
    std::vector<std::pair<bool, std::string>> told;  // connected, problem at each call
    Lines published;
    StatePublisher publisher(settingsFor(port, "cellN"), kQuickPublisher, published.sink());
    publisher.setStatusChanged([&] {
        const PublisherStatus s = publisher.status();
        std::lock_guard lock(m);
        told.emplace_back(s.connected, s.problem);
    });
    const auto seen = [&] {
        std::lock_guard lock(m);
        return told;
    };
    const auto last = [&](bool connected) {
        const auto t = seen();
        return !t.empty() && t.back().first == connected && (connected || !t.back().second.empty());
    };
    ASSERT_TRUE(eventually([&] { return publisher.status().connectFailures >= 3; }, 10s)) << published.all();
    ASSERT_TRUE(broker->start()) << broker->why();
    ASSERT_TRUE(eventually([&] { return last(true); }, 10s)) << published.all();
    broker->stop();
    // The loss, then what the next attempts meet: the newest told is the status as it stays.
    ASSERT_TRUE(eventually(
        [&] {
            const PublisherStatus now = publisher.status();
            return last(false) && seen().back() == std::make_pair(now.connected, now.problem);
        },
        10s))
        << published.all();

    const auto t = seen();
    EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const auto& e) { return e.first; })) << "the connection was not told";
    // The attempts before the broker came all failed for one cause: told once, not per attempt.
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_NE(t[i], t[i - 1]) << "told twice: " << t[i].second;
}

// A host that takes the connection and never answers (here: a listener whose backlog is full)
// is given up on after answerWithin and tried again; the publisher's end does not wait for it.
TEST_F(ConnectionProblemTest, AHostThatNeverAnswersIsGivenUpOnAndHoldsUpNoEnd)
{
    quv::test::LoopbackListener swallowing(0);
    ASSERT_TRUE(swallowing.fillBacklog());
    Lines published;
    PublisherTiming timing = kQuickPublisher;
    timing.answerWithin = 300ms;
    auto publisher = std::make_unique<StatePublisher>(settingsFor(swallowing.port(), "cellS"), timing, published.sink());
    ASSERT_TRUE(eventually([&] { return publisher->status().connectFailures >= 2; }, 10s)) << published.all();
    EXPECT_EQ(publisher->status().problemKind, ProblemKind::Unreachable);
    EXPECT_EQ(publisher->status().problem, "unreachable: no answer within 300 ms");
    EXPECT_EQ(published.starting(cannotReach(swallowing.port())).size(), 1u) << published.all();
    // Ended in the middle of an attempt: at once, not after the system's connect timeout.
    timing.answerWithin = 60s;
    publisher = std::make_unique<StatePublisher>(settingsFor(swallowing.port(), "cellS"), timing, published.sink());
    EXPECT_TRUE(quv::test::returnsPromptly([&] { publisher.reset(); }));
}

// A plain client at a TLS port is told so rather than left guessing.
TEST_F(ConnectionProblemTest, APlainClientAtATlsPortIsToldTheBrokerEndedTheConnection)
{
    if (!startBroker({true, BrokerCertificate::Good, {}, {}})) return;
    Lines published;
    StatePublisher publisher(settingsFor(port, "cellT"), kQuickPublisher, published.sink());
    ASSERT_TRUE(eventually([&] { return publisher.status().connectFailures >= 2; }, 10s)) << published.all();
    EXPECT_EQ(publisher.status().problemKind, ProblemKind::Rejected);
    EXPECT_THAT(publisher.status().problem, HasSubstr("does it want TLS on this port?"));
}

// The lines of standardLog: standard error always, the diagnostic log while its file exists.
TEST(MqttLog, LinesGoToStandardErrorAndToTheLogWhileItIsOn)
{
    for (const bool logOn : {true, false}) {
        SCOPED_TRACE(logOn);
        quv::test::TempInstallation inst;
        if (logOn) inst.createLogFile();
        ::testing::internal::CaptureStderr();
        {
            const LogLine log = standardLog();
            log("cannot reach the MQTT broker 127.0.0.1:1: refused: nothing listens there");
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "quvdiag: cannot reach the MQTT broker 127.0.0.1:1: refused: nothing listens there\n");
        EXPECT_EQ(inst.exists(inst.logPath()), logOn);
        if (logOn) {
            EXPECT_THAT(inst.logText(), HasSubstr(" : MQTT: cannot reach the MQTT broker 127.0.0.1:1: refused: nothing listens there"));
        }
    }
}

// A client of the connection as a historian would be one: a persistent session under its client
// id, subscribed at QoS 1, gets after a reconnection what was published while it was away.
class Collector final : public ConnectionClient {
public:
    void sessionStarted(MqttConnection& c, bool present) override
    {
        sessions.push_back(present);
        if (!present) c.subscribe("quvdiag/+/state", kQos);
    }
    void round(MqttConnection&, bool) override {}
    void heard(const mosquitto_message& m) override
    {
        std::lock_guard lock(mutex);
        messages.emplace_back(m.topic, std::string(static_cast<const char*>(m.payload), static_cast<std::size_t>(m.payloadlen)));
    }
    std::size_t heardCount()
    {
        std::lock_guard lock(mutex);
        return messages.size();
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<bool> sessions;  // the connection's thread only, read after it ended
};

TEST_F(ConnectionProblemTest, APersistentSessionKeepsWhatCameWhileTheClientWasAway)
{
    if (!startBroker()) return;
    ConnectionSetup setup;
    setup.settings = settingsFor(port, "historian");
    setup.clientId = "quvdiag-test-historian-" + std::to_string(::getpid());
    setup.cleanSession = false;
    setup.firstRetry = 50ms;
    setup.longestRetry = 200ms;
    Lines log;
    setup.log = log.sink();
    Collector first;
    {
        MqttConnection c(setup, first);
        c.start();
        ASSERT_TRUE(eventually([&] { return c.state().connected; }, 10s)) << log.all();
        ASSERT_TRUE(quv::test::publishRaw(port, "quvdiag/a/state", "while here"));
        ASSERT_TRUE(eventually([&] { return first.heardCount() == 1; }, 5s));
    }
    ASSERT_TRUE(quv::test::publishRaw(port, "quvdiag/a/state", "while away"));
    Collector second;
    MqttConnection c(setup, second);
    c.start();
    ASSERT_TRUE(eventually([&] { return second.heardCount() == 1; }, 10s)) << log.all();
    c.stop();
    EXPECT_EQ(second.messages[0].second, "while away");
    EXPECT_EQ(first.sessions, std::vector<bool>{false});
    EXPECT_EQ(second.sessions, std::vector<bool>{true});
}

}  // namespace
}  // namespace quv::mqtt
