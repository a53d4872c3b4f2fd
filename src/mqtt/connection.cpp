#include "mqtt/connection.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "mqtt/backoff.h"
#include "mqtt/tlscontext.h"
#include "support/failure.h"

namespace quv::mqtt {

namespace {

using Clock = std::chrono::steady_clock;

// How long a goodbye may take to leave: a broker that does not take it is not waited for.
constexpr std::chrono::milliseconds kGoodbyeWait{200};

int milliseconds(Clock::duration d)
{
    return static_cast<int>(std::max<Clock::rep>(0, std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
}

}  // namespace

void startMosquittoLibrary()
{
    static std::once_flag started;
    std::call_once(started, [] { mosquitto_lib_init(); });
}

struct MqttConnection::Private {
    Private(ConnectionSetup s, ConnectionClient& c, MqttConnection& o)
        : setup(std::move(s)), client(c), self(o), backoff(setup.firstRetry, setup.longestRetry)
    {
    }

    ConnectionSetup setup;
    ConnectionClient& client;
    MqttConnection& self;
    std::string broker;  // HOST:PORT
    std::unique_ptr<TlsContext> tls;
    mosquitto* mosq = nullptr;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    ConnectionState state;  // under mutex

    // Thread only. An attempt is Trying from the connect call until the broker's answer.
    enum class Phase : int16_t { Idle = 0, Trying = 1, Up = 2 } phase = Phase::Idle;
    Clock::time_point answerBy{};
    Backoff backoff;
    // What the library told of the attempt or connection under way.
    bool accepted = false, sessionPresent = false, socketClosed = false;
    std::optional<int> refusal;  // the broker's CONNACK return code when it refused
    std::string libraryError;    // the newest error the library logged (OpenSSL's words)
    int error = 0;               // errno of the call that failed

    void setUp();
    void run();
    bool attempt();
    int networkRound(std::chrono::milliseconds wait);
    void drainWake() const noexcept;
    void waitBeforeRetry();
    void becameUp();
    void ended(int rc);
    void failed(const ConnectionProblem& why, bool wasUp);
    ConnectionProblem whyAttemptFailed(int rc) const;
    void closeDown();
};

// The login, TLS, last will and the library's calls back into us.
void MqttConnection::Private::setUp()
{
    const MqttSettings& s = setup.settings;
    // A login or TLS that cannot be set up ends here: connecting without them would send the
    // state in the clear, or to a broker that was not meant.
    if (!s.user.empty() &&
        mosquitto_username_pw_set(mosq, s.user.c_str(), s.password.empty() ? nullptr : s.password.c_str()) != MOSQ_ERR_SUCCESS)
        throw Failure(errInvalidProperty, "MQTT: the login of User=" + s.user + " cannot be set up");
    if (!s.caFile.empty()) {
        tls = std::make_unique<TlsContext>(s);
        if (mosquitto_void_option(mosq, MOSQ_OPT_SSL_CTX, tls->handle()) != MOSQ_ERR_SUCCESS ||
            mosquitto_int_option(mosq, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0) != MOSQ_ERR_SUCCESS)
            throw Failure(errInvalidProperty, "MQTT: TLS cannot be set up with CAFile=" + s.caFile.string());
    }
    if (setup.will && mosquitto_will_set(mosq, setup.will->topic.c_str(), static_cast<int>(setup.will->payload.size()),
                                         setup.will->payload.data(), setup.will->qos, setup.will->retain) != MOSQ_ERR_SUCCESS)
        throw Failure(errInvalidProperty, "MQTT: the last will on " + setup.will->topic + " cannot be set up");
    mosquitto_connect_with_flags_callback_set(mosq, [](mosquitto*, void* p, int rc, int flags) {
        auto* me = static_cast<Private*>(p);
        if (rc != 0) {
            me->refusal = rc;
            return;
        }
        me->accepted = true;
        me->sessionPresent = (flags & 1) != 0;
    });
    mosquitto_disconnect_callback_set(mosq, [](mosquitto*, void* p, int) { static_cast<Private*>(p)->socketClosed = true; });
    // Nothing may throw through the library's C code: a message the client cannot take (out of
    // memory for it) is lost; the next one of its kind replaces it.
    mosquitto_message_callback_set(mosq, [](mosquitto*, void* p, const mosquitto_message* m) {
        try {
            if (m) static_cast<Private*>(p)->client.heard(*m);
        } catch (...) {
        }
    });
    mosquitto_publish_callback_set(mosq, [](mosquitto*, void* p, int id) { static_cast<Private*>(p)->client.delivered(id); });
    mosquitto_log_callback_set(mosq, [](mosquitto*, void* p, int level, const char* text) {
        if ((level & MOSQ_LOG_ERR) && text) static_cast<Private*>(p)->libraryError = text;
    });
}

void MqttConnection::Private::run()
{
    while (!stopping) {
        if (phase == Phase::Idle && !attempt()) {
            waitBeforeRetry();
            continue;
        }
        // A round waits for the network, a wake() or, while an attempt is under way, its deadline.
        const auto wait = phase == Phase::Trying
                              ? std::min(setup.roundEvery, std::chrono::milliseconds(std::max(1, milliseconds(answerBy - Clock::now()))))
                              : setup.roundEvery;
        const int rc = networkRound(wait);
        if (rc != MOSQ_ERR_SUCCESS || socketClosed) {
            ended(rc);
            waitBeforeRetry();
            continue;
        }
        if (phase == Phase::Trying && accepted) becameUp();
        if (phase == Phase::Trying && Clock::now() >= answerBy) {
            // The socket stays until the next attempt replaces it; nothing is sent on it.
            phase = Phase::Idle;
            failed(problemOfSilence(setup.answerWithin), false);
            waitBeforeRetry();
            continue;
        }
        client.round(self, phase == Phase::Up);
    }
    closeDown();
}

// Starts an attempt; false when it failed at once (a name that resolves to nothing, a port
// on this machine that nobody listens on).
bool MqttConnection::Private::attempt()
{
    if (tls) tls->forgetVerdict();
    accepted = sessionPresent = socketClosed = false;
    refusal.reset();
    libraryError.clear();
    if (const std::optional<Will> will = client.willOfAttempt();
        will && mosquitto_will_set(mosq, will->topic.c_str(), static_cast<int>(will->payload.size()), will->payload.data(),
                                   will->qos, will->retain) != MOSQ_ERR_SUCCESS) {
        // Only a will the library cannot hold (out of memory) fails here: connecting without it
        // would leave the broker nothing to tell when the connection dies.
        failed({ProblemKind::Rejected, "the last will on " + will->topic + " cannot be set up"}, false);
        return false;
    }
    errno = 0;
    const MqttSettings& s = setup.settings;
    const int rc = mosquitto_connect_async(mosq, s.host.c_str(), s.port, kKeepAliveSeconds);
    error = errno;
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq) >= 0) {
        phase = Phase::Trying;
        answerBy = Clock::now() + setup.answerWithin;
        return true;
    }
    // The library may drop a connection refused at once and still report success.
    failed(rc == MOSQ_ERR_SUCCESS ? problemOfErrno(error != 0 ? error : ECONNREFUSED) : whyAttemptFailed(rc), false);
    return false;
}

// One round of the network as mosquitto_loop makes it (read, write, keep alive), but the wait
// also ends as soon as the owner wakes the thread, not only when the broker's socket has news.
int MqttConnection::Private::networkRound(std::chrono::milliseconds wait)
{
    const int socket = mosquitto_socket(mosq);
    if (socket < 0) return MOSQ_ERR_NO_CONN;
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (mosquitto_want_write(mosq)) fds[0].events |= POLLOUT;
    if (::poll(fds, 2, static_cast<int>(wait.count())) < 0 && errno != EINTR) {
        error = errno;
        return MOSQ_ERR_ERRNO;
    }
    if (fds[1].revents & POLLIN) drainWake();
    int rc = MOSQ_ERR_SUCCESS;
    errno = 0;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) rc = mosquitto_loop_read(mosq, 1);
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
    if (rc == MOSQ_ERR_ERRNO) error = errno;
    return rc;
}

void MqttConnection::Private::drainWake() const noexcept
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);
}

// The back-off's wait; wake() does not cut it short (a broker that is down is not asked again
// at every new state), stop() does.
void MqttConnection::Private::waitBeforeRetry()
{
    const auto until = Clock::now() + backoff.failed();
    while (!stopping) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) break;
        pollfd fd{wakeFd, POLLIN, 0};
        if (::poll(&fd, 1, std::max(1, milliseconds(left))) > 0) drainWake();
    }
    if (!stopping) client.round(self, false);
}

void MqttConnection::Private::becameUp()
{
    phase = Phase::Up;
    backoff.succeeded();
    {
        std::lock_guard lock(mutex);
        state.connected = true;
        state.problem = {};
    }
    if (setup.log) setup.log("connected to the MQTT broker " + broker);
    client.sessionStarted(self, sessionPresent);
    client.stateChanged();
}

// The attempt or the connection under way ended with rc (or the library closed its socket).
void MqttConnection::Private::ended(int rc)
{
    const bool wasUp = phase == Phase::Up;
    phase = Phase::Idle;
    if (wasUp) client.sessionEnded();
    if (!wasUp) return failed(whyAttemptFailed(rc), false);
    const std::string why = rc == MOSQ_ERR_ERRNO ? problemOfErrno(error).text
                            : rc == MOSQ_ERR_SUCCESS ? std::string("the broker ended the connection")
                                                     : std::string(mosquitto_strerror(rc));
    failed(problemOfLoss(why), true);
}

// Counts a failure and tells it when its cause is new: a broker that keeps refusing for the
// same reason is told once, not at every attempt.
void MqttConnection::Private::failed(const ConnectionProblem& why, bool wasUp)
{
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        ++state.failures;
        changed = state.connected || state.problem != why;
        state.connected = false;
        state.problem = why;
    }
    if (!changed) return;
    if (setup.log)
        setup.log((wasUp ? "lost the MQTT broker " : "cannot reach the MQTT broker ") + broker + ": " + why.text);
    client.stateChanged();
}

// The broker's refusal first, then the certificate check's verdict, then what the library and
// the system said.
ConnectionProblem MqttConnection::Private::whyAttemptFailed(int rc) const
{
    if (refusal) return problemOfRefusal(*refusal, setup.settings.user);
    if (tls && tls->verdict().kind != ProblemKind::None) return tls->verdict();
    if (rc == MOSQ_ERR_TLS) {
        const std::string prefix = "OpenSSL Error[0]: ";
        const bool openSsl = libraryError.starts_with(prefix);
        return problemOfTls(libraryError.empty() ? "the handshake failed" : openSsl ? libraryError.substr(prefix.size()) : libraryError);
    }
    if (rc == MOSQ_ERR_EAI) return problemOfLookup(setup.settings.host);
    if (rc == MOSQ_ERR_ERRNO) return problemOfErrno(error);
    if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_NO_CONN)
        return {ProblemKind::Rejected, std::string("the broker ended the connection before it answered") +
                                           (tls ? " (does it speak TLS on this port?)" : " (does it want TLS on this port?)")};
    return {ProblemKind::Rejected, mosquitto_strerror(rc)};
}

// The end of the thread: a connection that is up says goodbye.
void MqttConnection::Private::closeDown()
{
    if (phase != Phase::Up) return;
    client.closing(self);
    for (const auto until = Clock::now() + kGoodbyeWait; mosquitto_want_write(mosq) && Clock::now() < until;)
        if (networkRound(std::chrono::milliseconds(20)) != MOSQ_ERR_SUCCESS) return;
    mosquitto_disconnect(mosq);
    networkRound(std::chrono::milliseconds(20));
    phase = Phase::Idle;
}

MqttConnection::MqttConnection(ConnectionSetup setup, ConnectionClient& client)
    : d(std::make_unique<Private>(std::move(setup), client, *this))
{
    startMosquittoLibrary();
    d->broker = d->setup.settings.host + ":" + std::to_string(d->setup.settings.port);
    d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d->wakeFd < 0) throw std::bad_alloc();
    d->mosq = mosquitto_new(d->setup.clientId.c_str(), d->setup.cleanSession, d.get());
    if (!d->mosq) {
        ::close(d->wakeFd);
        throw std::bad_alloc();
    }
    try {
        d->setUp();
    } catch (...) {
        mosquitto_destroy(d->mosq);
        ::close(d->wakeFd);
        throw;
    }
}

MqttConnection::~MqttConnection()
{
    stop();
    mosquitto_destroy(d->mosq);
    ::close(d->wakeFd);
}

void MqttConnection::start()
{
    if (!d->thread.joinable()) d->thread = std::thread([p = d.get()] { p->run(); });
}

void MqttConnection::stop() noexcept
{
    d->stopping = true;
    wake();
    if (d->thread.joinable()) d->thread.join();
}

void MqttConnection::wake() noexcept
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(d->wakeFd, &one, sizeof one);
}

ConnectionState MqttConnection::state() const
{
    std::lock_guard lock(d->mutex);
    return d->state;
}

const std::string& MqttConnection::broker() const noexcept { return d->broker; }

std::optional<int> MqttConnection::publish(const std::string& topic, std::string_view payload, int qos, bool retain)
{
    int id = 0;
    if (mosquitto_publish(d->mosq, &id, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, retain) !=
        MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return id;
}

bool MqttConnection::subscribe(const std::string& pattern, int qos)
{
    return mosquitto_subscribe(d->mosq, nullptr, pattern.c_str(), qos) == MOSQ_ERR_SUCCESS;
}

}  // namespace quv::mqtt
