#pragma once
// Publishes a cell's state to an MQTT broker without ever holding up the caller: publish() only
// hands the state over; a thread of the publisher's own connects, reconnects with back-off and
// sends (connection.h). Only the newest state waits while the broker cannot be reached.
//
//   quvdiag/CELL/state   the state payload (statepayload.h), retained, QoS 1
//   quvdiag/CELL/status  "online" (retained) once connected; the broker's last will "offline"
//                        (retained) when the connection ends without a goodbye; "offline" also
//                        when the publisher is destroyed
//
// Its thread sleeps while there is nothing to send: it wakes for a handed-over state, for the
// broker's answers and about once a second for the keep-alive.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "mqtt/circuitstate.h"
#include "mqtt/connection.h"
#include "mqtt/mqttsettings.h"

namespace quv::mqtt {

struct PublisherTiming {
    std::chrono::milliseconds firstRetry{500};  // the wait after the first failed connection
    std::chrono::milliseconds longestRetry{30'000};  // the wait doubles up to this
    std::chrono::milliseconds unchangedEvery{60'000};  // an unchanged read is sent again after this
    std::chrono::milliseconds answerWithin{10'000};  // an attempt not answered by then has failed
};

struct PublisherStatus {
    bool connected = false;
    uint64_t statesSent = 0;       // state messages handed to the broker connection
    uint64_t statesReplaced = 0;   // states dropped because a newer one came before they went
    uint64_t connectFailures = 0;  // attempts that failed and connections that ended
    bool settled = true;           // no state waits to be sent or acknowledged
    // Why the publisher cannot connect, in English (the broker's answer, the TLS error, what the
    // network said: "not authorised for User=cell5", "TLS: the broker's certificate has
    // expired"); empty while connected and before the first attempt ends. The line the log got.
    std::string problem;
    ProblemKind problemKind = ProblemKind::None;
};

class StatePublisher {
public:
    // Fails with 380 when the cell is no topic level (validCell) or the login or TLS of the
    // settings cannot be set up (a CA file that cannot be read, say): the publisher never falls
    // back to a plain or anonymous connection. log gets one English line per connection change
    // and, once per cause, why it cannot connect, while it keeps trying with back-off
    // ("cannot reach the MQTT broker HOST:PORT: WHY"); by default standardLog().
    explicit StatePublisher(MqttSettings settings, PublisherTiming timing = {}, LogLine log = {});
    // Sends "offline" (retained) if connected, disconnects and ends the thread.
    ~StatePublisher();
    StatePublisher(const StatePublisher&) = delete;
    StatePublisher& operator=(const StatePublisher&) = delete;

    // Hands a read over: sent when it differs from the last one handed over (the time aside) or
    // when the last one is older than unchangedEvery. Returns at once; never throws.
    void publish(const CircuitState& state) noexcept;

    PublisherStatus status() const;
    // Whether a read the same as the last one handed over would be sent now (the last one is
    // older than unchangedEvery): until then a caller that knows nothing changed hands nothing
    // over.
    bool wouldRepeat() const;
    // f is called whenever status() tells a new connection state (connected, lost, a new cause
    // why it cannot connect), on the publisher's thread; it must not block. Replaces the one
    // before; an empty f calls nothing.
    void setStatusChanged(std::function<void()> f);

    // Waits up to limit until the newest state was acknowledged by the broker (for a tool that
    // ends); true when it was. Not for the poll path.
    bool settle(std::chrono::milliseconds limit);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::mqtt
