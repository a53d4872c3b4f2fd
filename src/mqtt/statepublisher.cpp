#include "mqtt/statepublisher.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "mqtt/mqttlog.h"
#include "mqtt/statepayload.h"
#include "support/failure.h"

namespace quv::mqtt {

struct StatePublisher::Private final : ConnectionClient {
    MqttSettings settings;
    PublisherTiming timing;
    std::string stateTopic, statusTopic;

    mutable std::mutex mutex;
    std::condition_variable changed;  // after each round of the connection
    // Under mutex: the newest read not yet sent, and the last read accepted for sending.
    std::optional<CircuitState> pending;
    std::optional<CircuitState> lastAccepted;
    std::chrono::steady_clock::time_point lastAcceptedAt{};
    PublisherStatus status;
    std::function<void()> statusChanged;  // under mutex

    // The connection's thread only.
    std::optional<int> stateInFlight;  // message id of the state not yet acknowledged
    std::string lastPayload;           // sent again after a reconnection

    // Last, so that its thread ends before anything it calls goes.
    std::unique_ptr<MqttConnection> connection;

    void sessionStarted(MqttConnection& c, bool) override;
    void round(MqttConnection& c, bool up) override;
    void delivered(int id) override
    {
        if (stateInFlight == id) stateInFlight.reset();
    }
    void sessionEnded() override { stateInFlight.reset(); }
    void closing(MqttConnection& c) override { c.publish(statusTopic, kOffline, kQos, true); }
    void stateChanged() override
    {
        std::function<void()> f;
        {
            std::lock_guard lock(mutex);
            f = statusChanged;
        }
        if (f) f();
    }
    void sendState(MqttConnection& c, const std::string& payload);
    void noteSettled()
    {
        {
            std::lock_guard lock(mutex);
            status.settled = !pending && !stateInFlight;
        }
        changed.notify_all();
    }
};

void StatePublisher::Private::sendState(MqttConnection& c, const std::string& payload)
{
    stateInFlight = c.publish(stateTopic, payload, kQos, true);
    if (!stateInFlight) return;
    std::lock_guard lock(mutex);
    ++status.statesSent;
}

void StatePublisher::Private::sessionStarted(MqttConnection& c, bool)
{
    c.publish(statusTopic, kOnline, kQos, true);
    // The broker may have lost the retained state (a restart without persistence): the last one
    // goes again unless a newer one waits.
    bool newerWaits = false;
    {
        std::lock_guard lock(mutex);
        newerWaits = pending.has_value();
    }
    if (!newerWaits && !lastPayload.empty()) sendState(c, lastPayload);
}

// At most one state is in flight: the newest read waits until the one before is acknowledged.
void StatePublisher::Private::round(MqttConnection& c, bool up)
{
    noteSettled();
    if (!up || stateInFlight) return;
    std::optional<CircuitState> next;
    {
        std::lock_guard lock(mutex);
        next.swap(pending);
    }
    if (!next) return;
    try {
        lastPayload = statePayload(settings.cell, *next);
    } catch (...) {
        // Out of memory for the text: this state is lost, the next read is sent.
        return;
    }
    sendState(c, lastPayload);
}

StatePublisher::StatePublisher(MqttSettings settings, PublisherTiming timing, LogLine log) : d(std::make_unique<Private>())
{
    if (!validCell(settings.cell))
        throw Failure(errInvalidProperty, "MQTT: the cell " + shownCell(settings.cell) + " is no topic level of at most " +
                                              std::to_string(kCellNameLimit) + " bytes without '/', '+' or '#'");
    d->settings = std::move(settings);
    d->timing = timing;
    d->stateTopic = stateTopic(d->settings.cell);
    d->statusTopic = statusTopic(d->settings.cell);
    ConnectionSetup setup;
    setup.settings = d->settings;
    setup.clientId = d->settings.clientId;
    setup.will = Will{d->statusTopic, kOffline};
    setup.firstRetry = timing.firstRetry;
    setup.longestRetry = timing.longestRetry;
    setup.answerWithin = timing.answerWithin;
    // Nothing of the publisher's own is due by the clock: a round while nothing happens keeps
    // the connection alive, no more.
    setup.roundEvery = ConnectionSetup::kIdleRound;
    setup.log = log ? std::move(log) : standardLog();
    d->connection = std::make_unique<MqttConnection>(std::move(setup), *d);
    d->connection->start();
}

StatePublisher::~StatePublisher() { d->connection->stop(); }

void StatePublisher::publish(const CircuitState& state) noexcept
{
    try {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(d->mutex);
            if (d->lastAccepted && sameReading(*d->lastAccepted, state) && now - d->lastAcceptedAt < d->timing.unchangedEvery)
                return;
            if (d->pending) ++d->status.statesReplaced;
            d->pending = state;
            d->status.settled = false;
            d->lastAccepted = state;
            d->lastAcceptedAt = now;
        }
        d->connection->wake();
    } catch (...) {
        // Out of memory for a copy: this read is not published; the next one is tried again.
    }
}

bool StatePublisher::settle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, limit, [&] { return d->status.settled; });
}

bool StatePublisher::wouldRepeat() const
{
    std::lock_guard lock(d->mutex);
    return !d->lastAccepted || std::chrono::steady_clock::now() - d->lastAcceptedAt >= d->timing.unchangedEvery;
}

void StatePublisher::setStatusChanged(std::function<void()> f)
{
    std::lock_guard lock(d->mutex);
    d->statusChanged = std::move(f);
}

PublisherStatus StatePublisher::status() const
{
    PublisherStatus s;
    {
        std::lock_guard lock(d->mutex);
        s = d->status;
    }
    tellConnection(d->connection->state(), s);
    return s;
}

}  // namespace quv::mqtt
