#include "mqtt/statepublisher.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "mqtt/connection.h"
#include "mqtt/statepayload.h"

namespace quv::mqtt {

namespace {

// How long the thread waits in one network round when neither the broker nor publish() wakes it.
constexpr int kLoopMilliseconds = 50;
}  // namespace

struct StatePublisher::Private {
    MqttSettings settings;
    PublisherTiming timing;
    std::string stateTopic, statusTopic;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable changed;  // after each round of the thread
    bool stopping = false;
    // Under mutex: the newest read not yet sent, and the last read accepted for sending.
    std::optional<CircuitState> pending;
    std::optional<CircuitState> lastAccepted;
    std::chrono::steady_clock::time_point lastAcceptedAt{};
    PublisherStatus status;

    // Thread only.
    mosquitto* mosq = nullptr;
    bool socketUp = false;
    bool justConnected = false;
    bool sessionUp = false;
    std::optional<int> stateInFlight;  // message id of the state not yet acknowledged
    std::string lastPayload;           // sent again after a reconnect
    std::thread thread;
    // Written by publish() and the destructor, so that a state handed over leaves at once rather
    // than after the network round.
    int wakeFd = -1;

    void run();
    int networkRound();
    void wakeUp() const noexcept
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    void waitRetry(std::chrono::milliseconds wait);
    void sendState(const std::string& payload);
    void noteSettled()
    {
        {
            std::lock_guard lock(mutex);
            status.settled = !pending && !stateInFlight;
        }
        changed.notify_all();
    }
    void setConnected(bool up)
    {
        std::lock_guard lock(mutex);
        status.connected = up;
    }
};

void StatePublisher::Private::waitRetry(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex);
    wake.wait_for(lock, wait, [&] { return stopping; });
}

// One round of the network as mosquitto_loop makes it (read, write, keep alive), but the wait
// ends as soon as publish() hands a state over, not only when the broker's socket has news.
int StatePublisher::Private::networkRound()
{
    const int socket = mosquitto_socket(mosq);
    if (socket < 0) return MOSQ_ERR_NO_CONN;
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (mosquitto_want_write(mosq)) fds[0].events |= POLLOUT;
    if (::poll(fds, 2, kLoopMilliseconds) < 0 && errno != EINTR) return MOSQ_ERR_ERRNO;
    if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);
    }
    int rc = MOSQ_ERR_SUCCESS;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) rc = mosquitto_loop_read(mosq, 1);
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
    return rc;
}

void StatePublisher::Private::sendState(const std::string& payload)
{
    int mid = 0;
    if (mosquitto_publish(mosq, &mid, stateTopic.c_str(), static_cast<int>(payload.size()), payload.data(), kQos, true) ==
        MOSQ_ERR_SUCCESS) {
        stateInFlight = mid;
        std::lock_guard lock(mutex);
        ++status.statesSent;
    }
}

void StatePublisher::Private::run()
{
    Backoff backoff(timing.firstRetry, timing.longestRetry);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
        }
        if (!socketUp) {
            sessionUp = false;
            stateInFlight.reset();
            if (mosquitto_connect(mosq, settings.host.c_str(), settings.port, kKeepAliveSeconds) != MOSQ_ERR_SUCCESS) {
                {
                    std::lock_guard lock(mutex);
                    ++status.connectFailures;
                }
                waitRetry(backoff.failed());
                continue;
            }
            socketUp = true;
        }
        // A connection the broker ended (a refused login, say) waits like a failed attempt, so
        // that a broker that keeps refusing is not asked in a tight loop.
        if (networkRound() != MOSQ_ERR_SUCCESS || !socketUp) {
            socketUp = false;
            setConnected(false);
            {
                std::lock_guard lock(mutex);
                ++status.connectFailures;
            }
            waitRetry(backoff.failed());
            continue;
        }
        if (justConnected) {
            justConnected = false;
            sessionUp = true;
            backoff.succeeded();
            setConnected(true);
            mosquitto_publish(mosq, nullptr, statusTopic.c_str(), static_cast<int>(std::char_traits<char>::length(kOnline)),
                              kOnline, kQos, true);
            // The broker may have lost the retained state (a restart without persistence): the
            // last one goes again unless a newer one waits.
            bool newerWaits = false;
            {
                std::lock_guard lock(mutex);
                newerWaits = pending.has_value();
            }
            if (!newerWaits && !lastPayload.empty()) sendState(lastPayload);
        }
        noteSettled();
        if (!sessionUp || stateInFlight) continue;
        std::optional<CircuitState> next;
        {
            std::lock_guard lock(mutex);
            next.swap(pending);
        }
        if (next) {
            try {
                lastPayload = statePayload(settings.cell, *next);
            } catch (...) {
                // Out of memory for the text: this state is lost, the next read is sent.
                continue;
            }
            sendState(lastPayload);
        }
    }
    if (socketUp && sessionUp) {
        mosquitto_publish(mosq, nullptr, statusTopic.c_str(), static_cast<int>(std::char_traits<char>::length(kOffline)),
                          kOffline, kQos, true);
        // Give the goodbye a moment to leave; a broker that does not answer is not waited for.
        for (int i = 0; i < 10; ++i)
            if (mosquitto_loop(mosq, 20, 1) != MOSQ_ERR_SUCCESS) break;
        mosquitto_disconnect(mosq);
        mosquitto_loop(mosq, 20, 1);
    }
}

StatePublisher::StatePublisher(MqttSettings settings, PublisherTiming timing) : d(std::make_unique<Private>())
{
    startMosquittoLibrary();
    d->settings = std::move(settings);
    d->timing = timing;
    d->stateTopic = stateTopic(d->settings.cell);
    d->statusTopic = statusTopic(d->settings.cell);
    d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d->wakeFd < 0) throw std::bad_alloc();
    d->mosq = mosquitto_new(d->settings.clientId.c_str(), true, d.get());
    if (!d->mosq) {
        ::close(d->wakeFd);
        throw std::bad_alloc();
    }
    mosquitto_will_set(d->mosq, d->statusTopic.c_str(), static_cast<int>(std::char_traits<char>::length(kOffline)), kOffline,
                       kQos, true);
    try {
        applyLoginAndTls(d->mosq, d->settings);
    } catch (...) {
        mosquitto_destroy(d->mosq);
        ::close(d->wakeFd);
        throw;
    }
    mosquitto_connect_callback_set(d->mosq, [](mosquitto*, void* self, int rc) {
        if (rc == 0) static_cast<Private*>(self)->justConnected = true;
    });
    mosquitto_disconnect_callback_set(d->mosq, [](mosquitto*, void* self, int) {
        auto* p = static_cast<Private*>(self);
        p->socketUp = false;
        p->sessionUp = false;
        p->setConnected(false);
    });
    mosquitto_publish_callback_set(d->mosq, [](mosquitto*, void* self, int mid) {
        auto* p = static_cast<Private*>(self);
        if (p->stateInFlight == mid) p->stateInFlight.reset();
    });
    d->thread = std::thread([p = d.get()] { p->run(); });
}

StatePublisher::~StatePublisher()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->wakeUp();
    d->thread.join();
    mosquitto_destroy(d->mosq);
    ::close(d->wakeFd);
}

void StatePublisher::publish(const CircuitState& state) noexcept
{
    try {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(d->mutex);
        if (d->lastAccepted && sameReading(*d->lastAccepted, state) && now - d->lastAcceptedAt < d->timing.unchangedEvery)
            return;
        if (d->pending) ++d->status.statesReplaced;
        d->pending = state;
        d->status.settled = false;
        d->lastAccepted = state;
        d->lastAcceptedAt = now;
        d->wakeUp();
    } catch (...) {
        // Out of memory for a copy: this read is not published; the next one is tried again.
    }
}

bool StatePublisher::settle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, limit, [&] { return d->status.settled; });
}

PublisherStatus StatePublisher::status() const
{
    std::lock_guard lock(d->mutex);
    return d->status;
}

}  // namespace quv::mqtt
