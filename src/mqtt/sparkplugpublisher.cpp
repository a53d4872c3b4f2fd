#include "mqtt/sparkplugpublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "mqtt/mqttlog.h"
#include "mqtt/sparkplugsession.h"
#include "support/failure.h"

namespace quv::mqtt {

namespace {

constexpr const char* kLogPrefix = "Sparkplug B: ";

uint64_t now() { return sparkplugTime(std::chrono::system_clock::now()); }

[[noreturn]] void refuse(const std::string& what, const std::string& text, const std::string& why)
{
    throw Failure(errInvalidProperty, std::string(kLogPrefix) + "the " + what + " " + shownCut(text, kCellNameLimit) +
                                          " is no Sparkplug id: " + why);
}

}  // namespace

struct SparkplugPublisher::Private final : ConnectionClient {
    Private(const MqttSettings& settings, const SparkplugSettings& sparkplug) : session(sparkplug.groupId, settings.cell) {}

    LogLine log;

    mutable std::mutex mutex;
    std::condition_variable changed;  // after each round of the connection
    // Under mutex: the newest read not yet taken by the connection's thread, and the status.
    std::optional<CircuitState> pending;
    SparkplugStatus status;

    // The connection's thread only.
    SparkplugSession session;
    std::optional<CircuitState> newest;  // the newest read taken
    bool rebirth = false;                // births are due again (asked for, or a message was not taken)
    bool up = false;

    // Last, so that its thread ends before anything it calls goes.
    std::unique_ptr<MqttConnection> connection;

    std::optional<Will> willOfAttempt() override
    {
        Will will = session.nextConnection(now());
        std::lock_guard lock(mutex);
        status.bdSeq = session.bdSeq();
        return will;
    }
    void sessionStarted(MqttConnection& c, bool) override
    {
        // Subscribed before the births leave, so that no command sent on seeing them is missed.
        c.subscribe(session.commandTopic(), kQos);
    }
    void round(MqttConnection& c, bool isUp) override;
    void heard(const mosquitto_message& m) override;
    void sessionEnded() override { up = false; }
    void closing(MqttConnection& c) override
    {
        const SparkplugMessage death = session.death(now());
        c.publish(death.topic, death.payload, death.qos, false);
    }
    void send(MqttConnection& c, const std::vector<SparkplugMessage>& messages);
    void noteSettled()
    {
        {
            std::lock_guard lock(mutex);
            status.settled = !pending && (!newest || (up && session.born() && !rebirth));
        }
        changed.notify_all();
    }
};

// A message the connection does not take would leave the host a gap it cannot see (QoS 0 has
// no acknowledgement): the births go again at the next round.
void SparkplugPublisher::Private::send(MqttConnection& c, const std::vector<SparkplugMessage>& messages)
{
    uint64_t sent = 0, births = 0;
    for (const SparkplugMessage& m : messages) {
        if (!c.publish(m.topic, m.payload, m.qos, false)) {
            rebirth = true;
            break;
        }
        ++sent;
        if (m.kind == SparkplugKind::NBirth) ++births;
    }
    std::lock_guard lock(mutex);
    status.messagesSent += sent;
    status.births += births;
}

void SparkplugPublisher::Private::round(MqttConnection& c, bool isUp)
{
    up = isUp;
    if (isUp) {
        std::optional<CircuitState> next;
        {
            std::lock_guard lock(mutex);
            next.swap(pending);
        }
        try {
            if (rebirth || !session.born()) {
                if (next) newest = std::move(next);
                if (newest) {
                    rebirth = false;
                    send(c, session.births(*newest, now()));
                }
            } else if (next) {
                newest = std::move(next);
                send(c, session.update(*newest, now()));
            }
        } catch (...) {
            // Out of memory for a payload: the births go again at the next round.
            rebirth = true;
        }
    }
    noteSettled();
}

void SparkplugPublisher::Private::heard(const mosquitto_message& m)
{
    if (!m.topic || session.commandTopic() != m.topic) return;
    std::string why;
    if (asksForRebirth(std::string_view(static_cast<const char*>(m.payload), static_cast<std::size_t>(std::max(0, m.payloadlen))), why)) {
        rebirth = true;
        {
            std::lock_guard lock(mutex);
            ++status.rebirthsAsked;
        }
        if (log) log(std::string(kLogPrefix) + "a rebirth was asked for on " + session.commandTopic());
    } else if (log) {
        log(std::string(kLogPrefix) + "ignored message on " + session.commandTopic() + ": " + why);
    }
}

SparkplugPublisher::SparkplugPublisher(MqttSettings settings, SparkplugSettings sparkplug, SparkplugTiming timing, LogLine log)
    : d(std::make_unique<Private>(settings, sparkplug))
{
    if (!validCell(settings.cell))
        refuse("edge node id (Cell=)", settings.cell, whyNoCell(settings.cell));
    if (const std::string why = whyNoSparkplugId(settings.cell); !why.empty()) refuse("edge node id (Cell=)", settings.cell, why);
    if (const std::string why = whyNoSparkplugId(sparkplug.groupId); !why.empty()) refuse("group id (GroupId=)", sparkplug.groupId, why);
    const LogLine sink = log ? std::move(log) : standardLog();
    d->log = sink;
    ConnectionSetup setup;
    setup.settings = std::move(settings);
    setup.clientId = sparkplug.clientId;
    setup.firstRetry = timing.firstRetry;
    setup.longestRetry = timing.longestRetry;
    setup.answerWithin = timing.answerWithin;
    // A state comes by publish()'s wake, a rebirth by the network: nothing is due by the clock.
    setup.roundEvery = ConnectionSetup::kIdleRound;
    setup.log = [sink](const std::string& line) { sink(kLogPrefix + line); };
    d->connection = std::make_unique<MqttConnection>(std::move(setup), *d);
    d->connection->start();
}

SparkplugPublisher::~SparkplugPublisher() { d->connection->stop(); }

void SparkplugPublisher::publish(const CircuitState& state) noexcept
{
    try {
        {
            std::lock_guard lock(d->mutex);
            d->pending = state;
            d->status.settled = false;
        }
        d->connection->wake();
    } catch (...) {
        // Out of memory for a copy: this read is not published; the next one is tried again.
    }
}

SparkplugStatus SparkplugPublisher::status() const
{
    SparkplugStatus s;
    {
        std::lock_guard lock(d->mutex);
        s = d->status;
    }
    tellConnection(d->connection->state(), s);
    return s;
}

bool SparkplugPublisher::settle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, limit, [&] { return d->status.settled; });
}

}  // namespace quv::mqtt
