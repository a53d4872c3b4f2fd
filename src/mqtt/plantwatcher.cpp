#include "mqtt/plantwatcher.h"

#include <mosquitto.h>
#include <unistd.h>

#include <mutex>

#include "mqtt/celltable.h"
#include "mqtt/mqttlog.h"
#include "platform/clock.h"

namespace quv::mqtt {

namespace {

// How often the thread looks for cells that went stale: a plant view or watch line tells it
// within half a second.
constexpr std::chrono::milliseconds kStaleCheckEvery{500};
constexpr const char* kStateTopics = "quvdiag/+/state";
constexpr const char* kStatusTopics = "quvdiag/+/status";
// A topic in a log line: the cell level may be long (it is then refused), the line is not.
constexpr std::size_t kShownTopicLimit = 128;

}  // namespace

struct PlantWatcher::Private final : ConnectionClient {
    MqttSettings settings;
    WatcherTiming timing;
    LogLine log;
    const platform::Clock* clock = nullptr;

    mutable std::mutex mutex;
    CellTable table;
    uint64_t generation = 0;  // counted under the lock with the change, so a snapshot tells its own
    bool connected = false;   // as the last connection change told it
    WatcherStatus status;
    std::function<void(const WatcherChange&)> changedHandler;
    bool cellLimitLogged = false;  // since the last time a cell made room

    // The connection's thread only.
    std::chrono::steady_clock::time_point nextStaleCheck{};

    // Last, so that its thread ends before anything it calls goes.
    std::unique_ptr<MqttConnection> connection;

    // A clean session: the subscriptions are made anew with every connection, and the broker
    // then sends the retained state and status of every cell.
    void sessionStarted(MqttConnection& c, bool) override
    {
        c.subscribe(kStateTopics, kQos);
        c.subscribe(kStatusTopics, kQos);
    }
    void round(MqttConnection&, bool) override;
    void heard(const mosquitto_message& m) override;
    void stateChanged() override;
    // Under the lock: the change counted, as the handler is told it.
    WatcherChange counted(std::vector<CellChange> cells, std::optional<bool> up = std::nullopt)
    {
        return WatcherChange{++generation, up, std::move(cells)};
    }
    // Outside the lock, on the connection's thread, so that the handler hears the changes one
    // at a time and in the order they were counted.
    void tell(const WatcherChange& change)
    {
        std::function<void(const WatcherChange&)> handler;
        {
            std::lock_guard lock(mutex);
            handler = changedHandler;
        }
        if (handler) handler(change);
    }
    CellTable::Result take(std::string_view topic, const mosquitto_message& m, std::optional<WatcherChange>& change);
};

void PlantWatcher::Private::stateChanged()
{
    const bool up = connection->state().connected;
    WatcherChange change;
    {
        std::lock_guard lock(mutex);
        connected = up;
        change = counted({}, up);
    }
    tell(change);
}

void PlantWatcher::Private::round(MqttConnection&, bool)
{
    const auto now = std::chrono::steady_clock::now();
    if (now < nextStaleCheck) return;
    nextStaleCheck = now + kStaleCheckEvery;
    std::optional<WatcherChange> change;
    {
        const auto judgedAt = clock->steadyNow();
        std::lock_guard lock(mutex);
        std::vector<CellChange> cells;
        for (std::string& name : table.stalenessChanged(judgedAt, timing.staleAfter)) {
            std::optional<CellSummary> s = table.summaryOf(name, judgedAt, timing.staleAfter);
            cells.push_back({std::move(name), std::move(s)});
        }
        if (!cells.empty()) change = counted(std::move(cells));
    }
    if (change) tell(*change);
}

CellTable::Result PlantWatcher::Private::take(std::string_view topic, const mosquitto_message& m,
                                              std::optional<WatcherChange>& change)
{
    const auto length = static_cast<std::size_t>(std::max(m.payloadlen, 0));
    // Refused before anything is parsed or copied.
    if (length > kStatePayloadLimit)
        return {CellTable::Taken::Rejected, false,
                "the payload has " + std::to_string(length) + " bytes, more than " + std::to_string(kStatePayloadLimit), {}, {}};
    const std::string_view payload(static_cast<const char*>(m.payload), length);
    // Read before the lock: a plant view asking for the cells meanwhile does not wait for it.
    CellTable::Message message = CellTable::read(topic, payload);
    const std::string cell = message.topic ? message.topic->cell : std::string();
    const auto now = clock->steadyNow();
    std::lock_guard lock(mutex);
    CellTable::Result r = table.take(std::move(message), now, timing.staleAfter);
    if (r.taken == CellTable::Taken::Accepted && r.changed) {
        // The summary as this message left it: a later message of the cell cannot overtake it.
        std::vector<CellChange> cells;
        if (!r.evicted.empty()) cells.push_back({r.evicted, std::nullopt});
        cells.push_back({cell, table.summaryOf(cell, now, timing.staleAfter)});
        change = counted(std::move(cells));
    }
    return r;
}

void PlantWatcher::Private::heard(const mosquitto_message& m)
{
    const std::string_view topic = m.topic ? m.topic : "";
    std::optional<WatcherChange> change;
    const CellTable::Result r = take(topic, m, change);
    const bool accepted = r.taken == CellTable::Taken::Accepted;
    bool logIt = true;
    {
        std::lock_guard lock(mutex);
        if (accepted) ++status.accepted;
        else ++status.rejected;
        // Beyond the cap every message of a further cell is refused; saying so once is enough,
        // until a cell made room and the cap is met again.
        if (r.taken == CellTable::Taken::OverCellLimit) {
            logIt = !cellLimitLogged;
            cellLimitLogged = true;
        }
        if (!r.evicted.empty()) cellLimitLogged = false;
    }
    if (!r.evicted.empty())
        log("forgot cell " + r.evicted + " (" + r.evictedWhy + ") to make room for a new one: at most " +
            std::to_string(kCellLimit) + " cells are kept");
    if (!accepted && logIt) log("ignored message on " + shownCut(topic, kShownTopicLimit) + ": " + r.why);
    if (change) tell(*change);
}

PlantWatcher::PlantWatcher(MqttSettings settings, WatcherTiming timing, LogLine log, const platform::Clock* clock)
    : d(std::make_unique<Private>())
{
    d->settings = std::move(settings);
    d->timing = timing;
    d->log = log ? std::move(log) : standardLog();
    d->clock = clock ? clock : &platform::realClock();
    ConnectionSetup setup;
    setup.settings = d->settings;
    setup.clientId = d->settings.clientId + "-watch-" + std::to_string(::getpid());
    setup.firstRetry = timing.firstRetry;
    setup.longestRetry = timing.longestRetry;
    setup.answerWithin = timing.answerWithin;
    setup.log = d->log;
    d->connection = std::make_unique<MqttConnection>(std::move(setup), *d);
    d->connection->start();
}

PlantWatcher::~PlantWatcher() { d->connection->stop(); }

void PlantWatcher::setChangedHandler(std::function<void(const WatcherChange&)> handler)
{
    std::lock_guard lock(d->mutex);
    d->changedHandler = std::move(handler);
}

std::vector<CellSummary> PlantWatcher::cells() const
{
    const auto now = d->clock->steadyNow();
    std::lock_guard lock(d->mutex);
    return d->table.cells(now, d->timing.staleAfter);
}

PlantSnapshot PlantWatcher::snapshot() const
{
    const auto now = d->clock->steadyNow();
    std::lock_guard lock(d->mutex);
    return PlantSnapshot{d->generation, d->connected, d->table.cells(now, d->timing.staleAfter)};
}

std::optional<ReceivedState> PlantWatcher::newestState(const std::string& cell) const
{
    std::lock_guard lock(d->mutex);
    return d->table.newestState(cell);
}

std::optional<CellSummary> PlantWatcher::summaryOf(const std::string& cell) const
{
    const auto now = d->clock->steadyNow();
    std::lock_guard lock(d->mutex);
    return d->table.summaryOf(cell, now, d->timing.staleAfter);
}

uint64_t PlantWatcher::generation() const
{
    std::lock_guard lock(d->mutex);
    return d->generation;
}

WatcherStatus PlantWatcher::status() const
{
    WatcherStatus s;
    {
        std::lock_guard lock(d->mutex);
        s = d->status;
    }
    tellConnection(d->connection->state(), s);
    return s;
}

// No lock is needed: timing is not written after construction.
const WatcherTiming& PlantWatcher::timing() const noexcept { return d->timing; }

const platform::Clock& PlantWatcher::clock() const noexcept { return *d->clock; }

}  // namespace quv::mqtt
