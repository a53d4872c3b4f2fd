// The plant view against a real broker (skipped without mosquitto): two operator programs publish
// their simulated cells, one plant window watches them; the open cell's circuit is fed from the
// messages, and a publisher killed with SIGKILL is marked offline through its last will, in the
// plant view and in the open circuit.
#include <gtest/gtest.h>

#include <mosquitto.h>

#include <QAction>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "common/broker.h"
#include "common/mqtt_clients.h"
#include "common/quvtest.h"
#include "control/displayform.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "hostcell.h"
#include "hostwindow.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/statepayload.h"
#include "mqtt/statepublisher.h"
#include "plantview.h"
#include "plantwindow.h"
#include "qt/quvdiagwidget.h"
#include "shell/quvdiagdisplay.h"
#include "statusline.h"

namespace quv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 10'000;

// A cell of its own that publishes: a copy of the example cell whose operator program runs with
// --sim --publish on the offscreen platform.
class PublishingCell {
public:
    PublishingCell(const std::string& name, int port) : name_(name)
    {
        fs::copy(fs::path(QUVDIAG_SOURCE_DIR) / "examples" / "cell", root_.path(), fs::copy_options::recursive);
        std::ofstream(conf(), std::ios::trunc)
            << "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\nCatalogues="
            << (fs::path(QUVDIAG_SOURCE_DIR) / "data" / "lang").string() << "\nCodec=windows-1252\n"
            << "[MQTT]\nHost=127.0.0.1\nPort=" << port << "\nCell=" << name << "\n";
    }
    ~PublishingCell()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(2000);
        }
    }
    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The window's remembered layout goes to the cell's folder.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(root_.path().string()));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QUVDIAG_HOST_PATH, {"--config", QString::fromStdString(conf().string()), "--sim", "--publish"});
        process_.waitForStarted(5000);
    }
    void kill()
    {
        process_.kill();  // SIGKILL: no goodbye, only the broker's last will tells
        process_.waitForFinished(5000);
    }
    fs::path conf() const { return root_.path() / "quvdiag.conf"; }
    fs::path simulationFile() const { return root_.path() / "c" / "DOV" / "util" / "data.dat"; }

private:
    std::string name_;
    TempFolder root_{"quvdiag-plant-cell"};
    QProcess process_;
};

class PlantTest : public ::testing::Test, protected BrokerFixture {
protected:
    void SetUp() override
    {
        resetQuvGlobal();
        startBroker();
    }
    void TearDown() override { resetQuvGlobal(); }

    mqtt::MqttSettings settings(const std::string& cell) const { return clientSettings(port, cell); }
    // Quick retries, so that a broker that comes back is found within the test's seconds.
    std::shared_ptr<mqtt::PlantWatcher> watcher()
    {
        return std::make_shared<mqtt::PlantWatcher>(settings("office"), mqtt::WatcherTiming{std::chrono::milliseconds(50),
                                                                                           std::chrono::milliseconds(200),
                                                                                           std::chrono::milliseconds(150'000)});
    }

    Cell office;  // the watching computer's own configuration and catalogues
};

// One client of the library that sends for many cells as fast as the broker takes them: each
// cell's status and its states, retained, QoS 1.
class Flood {
public:
    explicit Flood(int port)
    {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(("quvdiag-test-flood-" + std::to_string(::getpid())).c_str(), true, this);
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            if (rc == 0) static_cast<Flood*>(self)->connected_ = true;
        });
        mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int) { ++static_cast<Flood*>(self)->acknowledged_; });
        if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS) mosquitto_loop_start(mosq_);
    }
    ~Flood()
    {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }
    bool connected() const { return connected_; }
    void send(const std::string& topic, const std::string& payload)
    {
        ++sent_;
        mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
    }
    bool acknowledged() const { return acknowledged_ == sent_; }

private:
    mosquitto* mosq_ = nullptr;
    std::atomic<bool> connected_{false};
    std::atomic<int> sent_{0}, acknowledged_{0};
};

const host::PlantTile* tileOf(host::PlantWindow& w, const std::string& cell)
{
    for (const auto& t : w.view().tiles())
        if (t.cell == cell) return &t;
    return nullptr;
}

TEST_F(PlantTest, TwoCellsAreWatchedTheOpenOneIsFedFromItsMessagesAndTheKilledOneTurnsOffline)
{
    PublishingCell a("cellA", port), b("cellB", port);
    a.start();
    b.start();
    host::PlantWindow plant(watcher(), host::HostOptions{});
    plant.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileOf(plant, "cellA") && tileOf(plant, "cellB") &&
                                             !tileOf(plant, "cellA")->lastState.starts_with("no state") &&
                                             !tileOf(plant, "cellB")->lastState.starts_with("no state"); },
                                kWaitMs));
    // The example cell has a door open and robot 2's drives off: not ready, on both.
    for (const char* c : {"cellA", "cellB"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(tileOf(plant, c)->tone, host::TileTone::NotReady);
        EXPECT_EQ(tileOf(plant, c)->headline, "Not ready");
    }

    plant.openCell("cellA");
    host::HostWindow* remote = plant.cellWindow();
    ASSERT_NE(remote, nullptr);
    EXPECT_NE(remote->windowTitle().indexOf("cellA"), -1) << remote->windowTitle().toStdString();
    for (QAction* act : remote->actions()) EXPECT_NE(act->text(), remote->text("QuvHostSave")) << "a remote cell is read-only";
    // The remote circuit shows what the cell's own display shows.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QuvCircuit* c = remote->display().display().circuit();
        return c && c->cNodes.Count() == 10 && remote->display().isLive();
    }, kWaitMs)) << remote->notLiveReason().toStdString();
    const QuvCircuit& circuit = *remote->display().display().circuit();
    const auto newest = plant.watcher().newestState("cellA");
    ASSERT_TRUE(newest);
    ASSERT_EQ(newest->state.nodes.size(), 10u);
    for (int16_t n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const Collection<bool> inputs = circuit.GetNodeStates(n);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(inputs(i + 1), newest->state.nodes[static_cast<std::size_t>(n - 1)].inputs[static_cast<std::size_t>(i)]);
        EXPECT_EQ(remote->display().display().form().QuvDiagNode(n).iIsError, newest->state.nodes[static_cast<std::size_t>(n - 1)].displayState);
    }

    a.kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileOf(plant, "cellA") && tileOf(plant, "cellA")->headline == "OFFLINE"; }, kWaitMs));
    EXPECT_EQ(tileOf(plant, "cellA")->tone, host::TileTone::Untrusted);
    // Worst first: the dead cell leads.
    EXPECT_EQ(plant.view().tiles().front().cell, "cellA");
    EXPECT_EQ(tileOf(plant, "cellB")->headline, "Not ready");
    // The open circuit of the dead cell is no longer shown as live, and says why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !remote->display().isLive(); }, kWaitMs));
    EXPECT_NE(remote->notLiveReason().indexOf("cellA"), -1) << remote->notLiveReason().toStdString();
}

// A flood of 300 cells, three states each, sent as fast as the broker takes them: afterwards the
// plant view shows every cell once, worst first as the watcher orders them, each with its last
// state, and the last tile is painted in its state's colour where the view lays it out.
TEST_F(PlantTest, AfterAFloodTheViewShowsEveryCellInOrder)
{
    constexpr int kCells = 300;
    const auto watcherOfPlant = watcher();
    host::PlantWindow plant(watcherOfPlant, host::HostOptions{});
    plant.show();
    Flood flood(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.connected() && plant.watcher().status().connected; }, kWaitMs));
    const auto cellName = [](int i) { return "f" + std::to_string(1000 + i); };
    // The last state of cell i has i % 4 nodes of ten not ready, cell 7's first of them in error.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kCells; ++i) {
            mqtt::CircuitState s;
            s.readAt = std::chrono::system_clock::now();
            s.outcome = PollOutcomeClass::ReadChanged;
            s.live = true;
            for (int16_t nr = 1; nr <= 10; ++nr) {
                mqtt::NodeState n;
                n.number = nr;
                n.typeName = "PWR";
                n.displayState = static_cast<int16_t>(nr <= (round == 2 ? i % 4 : (i + round + 1) % 4) ? 1 : 0);
                if (round == 2 && i == 7 && nr == 1) n.displayState = 2;
                s.nodes.push_back(n);
            }
            if (round == 0) flood.send(mqtt::statusTopic(cellName(i)), mqtt::kOnline);
            flood.send(mqtt::stateTopic(cellName(i)), mqtt::statePayload(cellName(i), s));
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.acknowledged(); }, kWaitMs));
    // Every cell's last state has arrived: each shows its count of nodes not ready.
    const auto arrived = [&] {
        const auto cells = plant.watcher().cells();
        if (cells.size() != static_cast<std::size_t>(kCells)) return false;
        for (const auto& c : cells) {
            const int i = std::stoi(c.cell.substr(1)) - 1000;
            if (c.notReady != i % 4 || (i == 7 && c.worstState != 2)) return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(arrived, kWaitMs));
    plant.refresh();
    const auto cells = plant.watcher().cells();
    const auto& tiles = plant.view().tiles();
    ASSERT_EQ(tiles.size(), cells.size());
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        ASSERT_EQ(tiles[k].cell, cells[k].cell) << k;
        if (k > 0) {
            EXPECT_FALSE(mqtt::worseThan(cells[k], cells[k - 1])) << k;
        }
    }
    EXPECT_EQ(tiles.front().cell, cellName(7)) << "the error leads";
    EXPECT_EQ(tiles.front().tone, host::TileTone::Error);
    EXPECT_EQ(tiles.back().tone, host::TileTone::Ready);
    EXPECT_EQ(tiles.back().detail, "all 10 nodes ready");
    // The last tile, scrolled into sight, is drawn in the legend's green.
    auto* scroll = plant.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect last = plant.view().tileRect(static_cast<int>(tiles.size()) - 1);
    ASSERT_LE(last.bottom(), plant.view().height()) << "the view is as high as its rows";
    scroll->ensureVisible(last.center().x(), last.center().y(), 0, last.height());
    const QImage seen = plant.view().grab(last).toImage();
    EXPECT_EQ(QColor(seen.pixel(seen.width() - 6, seen.height() / 2 + 20)), QColor(0, 150, 60));
}

// A broker that is away at the start and one that restarts hold up neither the plant view nor
// the display of a cell that publishes: the cell polls on and stays live, the plant view answers
// at once, and both find the broker again by themselves.
TEST_F(PlantTest, ABrokerAwayAtStartAndRestartedHoldsUpNoWindow)
{
    broker->stop();
    host::HostOptions options;
    options.sim = true;
    options.remember = false;
    host::HostWindow cell(options);
    cell.show();
    cell.start();
    cell.publishTo(std::make_unique<mqtt::StatePublisher>(
        settings("local"), mqtt::PublisherTiming{std::chrono::milliseconds(50), std::chrono::milliseconds(200),
                                                 std::chrono::milliseconds(60'000)}));
    host::PlantWindow plant(watcher(), host::HostOptions{});
    plant.show();

    const auto polls = [&] { return cell.display().display().pollOutcome().at; };
    const auto pollsGoOn = [&] {
        const auto before = polls();
        return QTest::qWaitFor([&] { return polls() > before && cell.display().isLive(); }, kWaitMs);
    };
    EXPECT_TRUE(returnsPromptly([&] { plant.refresh(); }));
    EXPECT_TRUE(pollsGoOn()) << "no broker: the cell polls on";
    EXPECT_TRUE(plant.view().tiles().empty());
    EXPECT_FALSE(plant.watcher().status().connected);
    // The cell's status line says why it does not publish, in the words of its log.
    const auto publishing = [&] { return cell.findChild<host::StatusLine*>()->publishing(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return publishing().startsWith("Not publishing – refused: nothing listens there"); },
                                kWaitMs))
        << publishing().toStdString();
    EXPECT_TRUE(publishing().endsWith("– retrying")) << publishing().toStdString();

    ASSERT_TRUE(broker->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileOf(plant, "local") && tileOf(plant, "local")->headline == "Not ready"; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return publishing() == "Publishing over MQTT"; }, kWaitMs)) << publishing().toStdString();

    broker->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plant.watcher().status().connected; }, kWaitMs));
    EXPECT_TRUE(returnsPromptly([&] { plant.refresh(); }));
    EXPECT_TRUE(pollsGoOn()) << "broker gone: the cell polls on";
    EXPECT_NE(tileOf(plant, "local"), nullptr) << "what was heard stays shown";

    // Back: without persistence the broker lost every retained state; the publisher sends its
    // newest again after reconnecting.
    const auto heard = plant.watcher().summaryOf("local")->lastHeard;
    ASSERT_TRUE(broker->start());
    TestSubscriber spy(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plant.watcher().status().connected && cell.publisher()->status().connected; }, kWaitMs));
    const bool fresh = QTest::qWaitFor([&] {
        const auto s = plant.watcher().summaryOf("local");
        return s->lastHeard > heard && s->presence == mqtt::CellPresence::Online;
    }, kWaitMs);
    for (const auto& m : spy.heard())
        if (!fresh) std::cerr << "heard " << m.topic << " " << m.payload.substr(0, 40) << (m.retained ? " (retained)\n" : "\n");
    ASSERT_TRUE(fresh) << "no fresh state after the restart";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tileOf(plant, "local")->headline == "Not ready"; }, kWaitMs));
}

}  // namespace
}  // namespace quv::test
