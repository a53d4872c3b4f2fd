#pragma once
// What every client of the broker sets up alike: the library's start, the login and TLS of the
// settings, and the back-off between connection attempts.
#include <algorithm>
#include <chrono>

#include "mqtt/mqttsettings.h"

struct mosquitto;

namespace quv::mqtt {

inline constexpr int kQos = 1;
inline constexpr int kKeepAliveSeconds = 30;
inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

// mosquitto_lib_init, once per process.
void startMosquittoLibrary();

// Sets the login and TLS of settings on mosq. Fails with 380 when either cannot be set up (a CA
// file that cannot be read, say): a client never falls back to a plain or anonymous connection.
// mosq stays the caller's.
void applyLoginAndTls(mosquitto* mosq, const MqttSettings& settings);

// The wait after a failed connection: first, doubling up to longest, back to first after a
// connection succeeded.
class Backoff {
public:
    Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest) : first_(first), longest_(longest), next_(first) {}
    std::chrono::milliseconds failed()
    {
        const auto wait = next_;
        next_ = std::min(next_ * 2, longest_);
        return wait;
    }
    void succeeded() { next_ = first_; }

private:
    std::chrono::milliseconds first_, longest_, next_;
};

}  // namespace quv::mqtt
