/*
 * Keeps a live picture of the cells on one broker. A single thread owns the mosquitto client: it
 * connects, runs the network loop, and receives the library's callbacks from inside that loop,
 * which pass messages on to the cell table. Table, counters, generation and handler are shared
 * with callers under one mutex, and the public getters copy out under it. A change raises the
 * generation and then calls the handler with the mutex released. The client is fully set up before
 * the thread starts and destroyed only after it has been joined.
 */
#include "mqtt/plantwatcher.h"

#include <mosquitto.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "mqtt/celltable.h"
#include "mqtt/connection.h"
#include "platform/clock.h"

namespace quv::mqtt {

namespace {

// How long the thread waits in one network round.
constexpr int kLoopMilliseconds = 50;
// How often the thread looks for cells that went stale.
constexpr std::chrono::milliseconds kStaleCheckEvery{1000};
// '+' matches exactly one topic level, so these filters rely on cell names without '/'.
constexpr const char* kStateTopics = "quvdiag/+/state";
constexpr const char* kStatusTopics = "quvdiag/+/status";

void toStandardError(const std::string& line) { std::cerr << "quvdiag: " << line << "\n" << std::flush; }

}  // namespace

// Both the thread and mosquitto's callbacks hold its plain address, so it must stay in place until
// the thread has been joined. Settings, timing, log, clock and broker are set before the thread
// starts and only read afterwards, so they need no lock.
struct PlantWatcher::Private {
    MqttSettings settings;
    WatcherTiming timing;
    std::function<void(const std::string&)> log;
    const platform::Clock* clock = nullptr;
    std::string broker;  // host:port, for the log

    // Guards the members from here to cellLimitLogged. It is not recursive: changed(),
    // setConnected() and connectFailed() take it themselves and must be called without it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    CellTable table;
    uint64_t generation = 0;
    WatcherStatus status;
    std::function<void()> changedHandler;
    bool cellLimitLogged = false;

    // Thread only.
    mosquitto* mosq = nullptr;
    // Set once mosquitto_connect succeeds, cleared by the disconnect callback. It does not mean
    // that the broker took the login; status.connected says that.
    bool socketUp = false;
    // Set by the connect callback and consumed by run() after the same network round.
    bool justConnected = false;
    bool reportedDown = false;  // the broker's absence was logged since the last connection
    std::string refusal;        // why the broker refused the last connection, if it did
    std::thread thread;

    void run();
    void waitRetry(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        // The destructor's notice ends the wait early. The predicate covers a stop set before the
        // wait began and wakes without cause.
        wake.wait_for(lock, wait, [&] { return stopping; });
    }
    // The handler is copied under the lock and called after it, so it may itself call cells() or
    // status(), which lock the same mutex.
    void changed()
    {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            ++generation;
            handler = changedHandler;
        }
        if (handler) handler();
    }
    // Acts only on a real transition; a repeated state is neither logged nor counted as a change.
    void setConnected(bool up, const std::string& why)
    {
        {
            std::lock_guard lock(mutex);
            if (status.connected == up) return;
            status.connected = up;
        }
        log(up ? "connected to the MQTT broker " + broker : "lost the MQTT broker " + broker + ": " + why);
        // A logged loss also silences the failed retries that follow it, until a connection
        // succeeds.
        reportedDown = !up;
        changed();
    }
    // Each failure is counted, but only the first in a row is logged.
    void connectFailed(const std::string& why)
    {
        {
            std::lock_guard lock(mutex);
            ++status.connectFailures;
        }
        if (!reportedDown) log("cannot reach the MQTT broker " + broker + ": " + why);
        reportedDown = true;
    }
    void heard(const mosquitto_message& m);
};

// Runs on the watcher's thread, inside mosquitto_loop. A message is judged by the table first,
// then counted, then logged or announced, the last two without the lock.
void PlantWatcher::Private::heard(const mosquitto_message& m)
{
    const std::string_view topic = m.topic ? m.topic : "";
    std::string why;
    bool accepted = false, logIt = true;
    CellTable::Result r;
    // A negative length is raised to 0 before the cast, which would otherwise make it a huge
    // unsigned number.
    const auto length = static_cast<std::size_t>(std::max(m.payloadlen, 0));
    // Refused before anything is parsed or copied.
    if (length > kStatePayloadLimit) {
        r.taken = CellTable::Taken::Rejected;
        r.why = "the payload has " + std::to_string(length) + " bytes, more than " + std::to_string(kStatePayloadLimit);
    } else {
        const std::string_view payload(static_cast<const char*>(m.payload), length);
        // Read before the lock: a plant view asking for the cells meanwhile does not wait for it.
        CellTable::Message message = CellTable::read(topic, payload);
        const auto now = clock->steadyNow();
        // Held only to the end of this branch; the counting below takes the mutex again.
        std::lock_guard lock(mutex);
        r = table.take(std::move(message), now);
    }
    {
        std::lock_guard lock(mutex);
        accepted = r.taken == CellTable::Taken::Accepted;
        if (accepted) ++status.accepted;
        else ++status.rejected;
        // Beyond the cap every message of a further cell is refused; saying so once is enough.
        if (r.taken == CellTable::Taken::OverCellLimit) {
            logIt = !cellLimitLogged;
            cellLimitLogged = true;
        }
    }
    if (!accepted && logIt) log("ignored message on " + std::string(topic) + ": " + r.why);
    // A message that is accepted but leaves the table unchanged is counted without raising the
    // generation.
    if (accepted && r.changed) changed();
}

// Each round checks for the stop, connects if needed, runs the network once, handles a fresh
// connection, and looks for stale cells when that is due. A failed round waits and starts over.
void PlantWatcher::Private::run()
{
    // With a first wait of 1 s and a longest of 30 s, failures in a row wait 1, 2, 4, 8, 16, 30,
    // 30 s.
    Backoff backoff(timing.firstRetry, timing.longestRetry);
    auto nextStaleCheck = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
        }
        if (!socketUp) {
            const int rc = mosquitto_connect(mosq, settings.host.c_str(), settings.port, kKeepAliveSeconds);
            if (rc != MOSQ_ERR_SUCCESS) {
                // MOSQ_ERR_ERRNO means that the cause is in errno, which must be read before
                // another call can overwrite it.
                connectFailed(rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mosquitto_strerror(rc));
                waitRetry(backoff.failed());
                continue;
            }
            // Set before the loop call, since the callbacks run in there and may clear it again.
            socketUp = true;
        }
        // A connection the broker ended (a refused login, say) waits like a failed attempt.
        const int rc = mosquitto_loop(mosq, kLoopMilliseconds, 1);
        // Both are checked because the disconnect callback can clear socketUp although the loop
        // itself reports success.
        if (rc != MOSQ_ERR_SUCCESS || !socketUp) {
            socketUp = false;
            std::string why = !refusal.empty()          ? refusal
                              : rc == MOSQ_ERR_SUCCESS ? std::string("the broker ended the connection")
                                                       : std::string(mosquitto_strerror(rc));
            // Cleared once used, so that a later loss is not blamed on an old refusal.
            refusal.clear();
            bool wasConnected = false;
            {
                std::lock_guard lock(mutex);
                wasConnected = status.connected;
            }
            // A connection the broker refused (a login it does not take, say) is no connection
            // lost: it is told like an attempt that failed.
            if (wasConnected) {
                {
                    // connectFailed() counts for itself; a lost connection does not pass through
                    // it and is counted here.
                    std::lock_guard lock(mutex);
                    ++status.connectFailures;
                }
                setConnected(false, why);
            } else {
                connectFailed(why);
            }
            waitRetry(backoff.failed());
            continue;
        }
        if (justConnected) {
            justConnected = false;
            // Reset only once the broker has accepted the login, not when the socket opens. A
            // broker that keeps refusing therefore meets growing waits.
            backoff.succeeded();
            // A clean session: the subscriptions are made anew with every connection, and the
            // broker then sends the retained state and status of every cell.
            mosquitto_subscribe(mosq, nullptr, kStateTopics, kQos);
            mosquitto_subscribe(mosq, nullptr, kStatusTopics, kQos);
            setConnected(true, {});
        }
        // The pace of the checks follows the real steady clock, while staleness itself is judged
        // on the clock given to the constructor.
        if (const auto now = std::chrono::steady_clock::now(); now >= nextStaleCheck) {
            nextStaleCheck = now + kStaleCheckEvery;
            bool staleness = false;
            {
                std::lock_guard lock(mutex);
                staleness = table.stalenessChanged(clock->steadyNow(), timing.staleAfter);
            }
            if (staleness) changed();
        }
    }
    if (socketUp) {
        mosquitto_disconnect(mosq);
        // One more round gives the disconnect message a chance to leave.
        mosquitto_loop(mosq, 20, 1);
    }
}

PlantWatcher::PlantWatcher(MqttSettings settings, WatcherTiming timing, std::function<void(const std::string&)> log,
                           const platform::Clock* clock)
    : d(std::make_unique<Private>())
{
    startMosquittoLibrary();
    d->settings = std::move(settings);
    d->timing = timing;
    d->log = log ? std::move(log) : std::function<void(const std::string&)>(toStandardError);
    // A clock that is passed in is not owned and must outlive the watcher.
    d->clock = clock ? clock : &platform::realClock();
    d->broker = d->settings.host + ":" + std::to_string(d->settings.port);
    // A broker drops an existing client when another connects under the same id, so the watcher
    // needs one of its own: quvdiag-hall2 in process 4711 becomes quvdiag-hall2-watch-4711.
    const std::string clientId = d->settings.clientId + "-watch-" + std::to_string(::getpid());
    d->mosq = mosquitto_new(clientId.c_str(), true, d.get());
    if (!d->mosq) throw std::bad_alloc();
    try {
        applyLoginAndTls(d->mosq, d->settings);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the client is released by
        // hand.
        mosquitto_destroy(d->mosq);
        throw;
    }
    // The callbacks run on the watcher's thread, from within its loop call, so they may touch the
    // thread-only members without the lock. self is the pointer given to mosquitto_new.
    mosquitto_connect_callback_set(d->mosq, [](mosquitto*, void* self, int rc) {
        auto* p = static_cast<Private*>(self);
        if (rc == 0) p->justConnected = true;
        else p->refusal = std::string("refused: ") + mosquitto_connack_string(rc);
    });
    mosquitto_disconnect_callback_set(d->mosq, [](mosquitto*, void* self, int) { static_cast<Private*>(self)->socketUp = false; });
    mosquitto_message_callback_set(d->mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
        if (!m) return;
        // An exception must not travel through the C library that called this.
        try {
            static_cast<Private*>(self)->heard(*m);
        } catch (...) {
            // Out of memory for a message: it is lost; the next state of its cell replaces it.
        }
    });
    // Comes last, because the thread uses the client, its callbacks and the settings at once.
    d->thread = std::thread([p = d.get()] { p->run(); });
}

// Stopping is set under the mutex so that waitRetry() cannot miss it between its check and its
// wait. The join comes before the destroy because the thread uses the client to its end.
PlantWatcher::~PlantWatcher()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->thread.join();
    mosquitto_destroy(d->mosq);
}

// A call already under way may still run the previous handler once after this returns, so what
// that handler uses must live on a little longer.
void PlantWatcher::setChangedHandler(std::function<void()> handler)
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
    std::lock_guard lock(d->mutex);
    return d->status;
}

// No lock is needed: timing is not written after construction.
const WatcherTiming& PlantWatcher::timing() const noexcept { return d->timing; }

const platform::Clock& PlantWatcher::clock() const noexcept { return *d->clock; }

}  // namespace quv::mqtt
