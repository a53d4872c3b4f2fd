#include "historian/historian.h"

#include <mosquitto.h>

#include <mutex>

#include "mqtt/mqttlog.h"

namespace quv::historian {

namespace {

constexpr const char* kStateTopics = "quvdiag/+/state";
constexpr const char* kStatusTopics = "quvdiag/+/status";
// How often silent cells are looked for.
constexpr std::chrono::milliseconds kStaleCheckEvery{1000};
constexpr std::size_t kShownTopicLimit = 128;

}  // namespace

struct Historian::Private final : mqtt::ConnectionClient {
    HistorianSetup setup;
    mqtt::LogLine log;
    std::unique_ptr<HistoryWriter> writer;

    // The connection's thread only (and the writer's, once, before the connection starts).
    CellIntake intake;
    std::chrono::steady_clock::time_point nextStaleCheck{};
    bool limitLogged = false;

    mutable std::mutex mutex;
    HistorianStatus status;  // under mutex, the connection's and the writer's parts aside
    bool stopped = false;    // under mutex: the connection is not to start any more

    // Last but the writer's use of it: its thread ends before what it calls goes.
    std::unique_ptr<mqtt::MqttConnection> connection;

    explicit Private(HistorianSetup s) : setup(std::move(s)), intake(setup.cellLimit) {}

    // A persistent session the broker kept still has its subscriptions and the messages that
    // came meanwhile; subscribing again would have it send every retained state once more.
    void sessionStarted(mqtt::MqttConnection& c, bool sessionPresent) override
    {
        if (sessionPresent) return;
        c.subscribe(kStateTopics, mqtt::kQos);
        c.subscribe(kStatusTopics, mqtt::kQos);
    }
    void round(mqtt::MqttConnection&, bool) override;
    void heard(const mosquitto_message& m) override;
    void hand(Batch& batch)
    {
        if (batch.empty()) return;
        {
            std::lock_guard lock(mutex);
            status.events += batch.events.size();
        }
        writer->add(std::move(batch));
    }
};

void Historian::Private::round(mqtt::MqttConnection&, bool)
{
    const auto now = std::chrono::steady_clock::now();
    if (now < nextStaleCheck) return;
    nextStaleCheck = now + kStaleCheckEvery;
    Batch batch;
    intake.judgeStale(std::chrono::system_clock::now(), now, setup.timing.staleAfter, batch);
    hand(batch);
}

void Historian::Private::heard(const mosquitto_message& m)
{
    const std::string_view topic = m.topic ? m.topic : "";
    const auto length = static_cast<std::size_t>(std::max(m.payloadlen, 0));
    Batch batch;
    const CellIntake::Result r = intake.take(topic, std::string_view(static_cast<const char*>(m.payload), length),
                                             std::chrono::system_clock::now(), std::chrono::steady_clock::now(), batch);
    bool logIt = r.taken == CellIntake::Taken::Rejected;
    {
        std::lock_guard lock(mutex);
        if (r.taken == CellIntake::Taken::Accepted) ++status.heard;
        else ++status.refused;
    }
    // Beyond the limit every message of a further cell is refused: once is enough to say so.
    if (r.taken == CellIntake::Taken::OverCellLimit && !limitLogged) logIt = limitLogged = true;
    if (logIt) log("ignored message on " + mqtt::shownCut(topic, kShownTopicLimit) + ": " + r.why);
    hand(batch);
}

Historian::Historian(mqtt::MqttSettings settings, HistorianSetup setup, mqtt::LogLine log)
    : d(std::make_unique<Private>(std::move(setup)))
{
    d->log = log ? std::move(log) : mqtt::standardLog();
    mqtt::ConnectionSetup c;
    c.settings = settings;
    c.clientId = settings.clientId + "-historian";
    c.cleanSession = false;
    c.firstRetry = d->setup.timing.firstRetry;
    c.longestRetry = d->setup.timing.longestRetry;
    c.answerWithin = d->setup.timing.answerWithin;
    c.log = d->log;
    d->connection = std::make_unique<mqtt::MqttConnection>(std::move(c), *d);

    WriterSetup w;
    w.url = d->setup.database;
    w.batchEvery = d->setup.batchEvery;
    w.pendingLimit = d->setup.pendingLimit;
    w.keepDays = d->setup.keepDays;
    w.firstRetry = d->setup.timing.firstRetry;
    w.longestRetry = d->setup.timing.longestRetry;
    w.log = d->log;
    d->writer = std::make_unique<HistoryWriter>(std::move(w));
    d->writer->start([p = d.get()](std::vector<CellMemory> memories) {
        std::lock_guard lock(p->mutex);
        if (p->stopped) return;
        p->intake.remember(memories, std::chrono::steady_clock::now());
        p->connection->start();
    });
}

Historian::~Historian() { stop(); }

void Historian::stop() noexcept
{
    {
        std::lock_guard lock(d->mutex);
        d->stopped = true;
    }
    d->connection->stop();
    d->writer->stop();
}

bool Historian::settle(std::chrono::milliseconds limit) { return d->writer->settle(limit); }

HistorianStatus Historian::status() const
{
    HistorianStatus s;
    {
        std::lock_guard lock(d->mutex);
        s = d->status;
    }
    mqtt::tellConnection(d->connection->state(), s);
    s.database = d->writer->status();
    return s;
}

}  // namespace quv::historian
