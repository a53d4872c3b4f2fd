#pragma once
// One connection to the broker, kept up by a thread of its own: it connects with the login and
// TLS of the settings, waits with back-off after a failure, says once per cause why it cannot
// connect, and runs a round at once when its owner has something to send. What the connection
// is for (a publisher's state, a watcher's subscriptions) is its client's: the thread calls the
// client at each step, so that the client keeps its network state without a lock.
//
// A connection never blocks its owner: an attempt, the TLS handshake included, runs in the
// thread's rounds, and stop() ends an attempt the network does not answer at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mqtt/connectionproblem.h"
#include "mqtt/mqttsettings.h"

struct mosquitto_message;

namespace quv::mqtt {

inline constexpr int kQos = 1;
inline constexpr int kKeepAliveSeconds = 30;
inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

// Where a client's English lines go: connection changes, refused messages.
using LogLine = std::function<void(const std::string&)>;

// What the broker publishes for the client when its connection ends without a goodbye.
struct Will {
    std::string topic;
    std::string payload;
    int qos = kQos;
    bool retain = true;
};

struct ConnectionSetup {
    MqttSettings settings;     // the broker, its login and TLS (settings.clientId is not used)
    std::string clientId;      // unique at the broker
    bool cleanSession = true;  // false: the broker keeps the session (subscriptions, QoS 1 messages) under clientId
    std::optional<Will> will;
    std::chrono::milliseconds firstRetry{500};    // the wait after the first failed attempt
    std::chrono::milliseconds longestRetry{30'000};  // the wait doubles up to this
    // An attempt the broker has neither accepted nor refused by then has failed: a host that
    // swallows the connection is given up on and tried again, like one that refuses it.
    std::chrono::milliseconds answerWithin{10'000};
    // The longest a round waits when neither the network nor wake() nor an attempt's deadline
    // ends it sooner: how often the client's round() runs while nothing happens. The keep-alive
    // is kept in these rounds, so it stays well below kKeepAliveSeconds.
    std::chrono::milliseconds roundEvery{50};
    // The round of a client that has nothing due by the clock (its work comes by wake() or by
    // the network): the connection kept alive, no more.
    static constexpr std::chrono::milliseconds kIdleRound{1000};
    // "connected to the MQTT broker HOST:PORT", "lost the MQTT broker HOST:PORT: WHY" and, once
    // per cause, "cannot reach the MQTT broker HOST:PORT: WHY". Called on the connection's thread.
    LogLine log;
};

struct ConnectionState {
    bool connected = false;
    uint64_t failures = 0;      // attempts that failed and connections that ended
    ConnectionProblem problem;  // why it is not connected; None while connected and before the first attempt ends
};

// A client's status tells its connection's: connected, connectFailures, problem, problemKind.
template <class Status>
void tellConnection(const ConnectionState& c, Status& s)
{
    s.connected = c.connected;
    s.connectFailures = c.failures;
    s.problem = c.problem.text;
    s.problemKind = c.problem.kind;
}

class MqttConnection;

// The connection's thread calls these, one at a time; none may block.
class ConnectionClient {
public:
    virtual ~ConnectionClient() = default;
    // The broker accepted the connection: subscriptions and what a new session sends.
    // sessionPresent: the broker kept the session of an earlier connection (a persistent one).
    virtual void sessionStarted(MqttConnection& connection, bool sessionPresent) = 0;
    // After every round, and after every wait between attempts (up false): what waits is sent.
    virtual void round(MqttConnection& connection, bool up) = 0;
    virtual void heard(const mosquitto_message&) {}
    // The broker acknowledged the QoS 1 message of this id.
    virtual void delivered(int /*id*/) {}
    // The connection that was up ended: nothing is in flight any more.
    virtual void sessionEnded() {}
    // stop() while up: the last messages before the goodbye.
    virtual void closing(MqttConnection&) {}
    // state() changed: connected, lost, or a new cause why it cannot connect.
    virtual void stateChanged() {}
    // Before every attempt: the last will of that connection, for a client whose will differs
    // from one connection to the next (a Sparkplug B edge node numbers them); nullopt keeps the
    // setup's.
    virtual std::optional<Will> willOfAttempt() { return std::nullopt; }
};

class MqttConnection {
public:
    // Sets the login, the TLS and the last will up; the thread starts with start(). Fails with
    // 380 when the login or TLS cannot be set up (a CA file that cannot be read, say): a client
    // never falls back to a plain or anonymous connection.
    MqttConnection(ConnectionSetup setup, ConnectionClient& client);
    ~MqttConnection();  // stop()
    MqttConnection(const MqttConnection&) = delete;
    MqttConnection& operator=(const MqttConnection&) = delete;

    void start();
    // Ends the thread. A connection that is up gets closing(), a moment for its last messages to
    // leave and a goodbye; an attempt under way is dropped at once. The client is not called
    // after it returns. Idempotent.
    void stop() noexcept;
    // A round now rather than when the thread's wait ends; a wait between attempts is not cut
    // short. Never blocks.
    void wake() noexcept;
    ConnectionState state() const;
    const std::string& broker() const noexcept;  // HOST:PORT, as the log lines name it

    // On the connection's thread only, from the client's calls, while up. publish hands a
    // message to the library: its id (see delivered), nullopt when it was not taken.
    std::optional<int> publish(const std::string& topic, std::string_view payload, int qos, bool retain);
    bool subscribe(const std::string& pattern, int qos);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

// mosquitto_lib_init, once per process.
void startMosquittoLibrary();

}  // namespace quv::mqtt
