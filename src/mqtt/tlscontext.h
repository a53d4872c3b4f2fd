#pragma once
// The TLS of a connection to the broker. Set up here rather than left to the MQTT library, so
// that a broker certificate the check refuses is told by its reason (expired, unknown CA, host
// name mismatch), not only as "certificate verify failed".
#include <memory>
#include <string>

#include "mqtt/connectionproblem.h"
#include "mqtt/mqttsettings.h"

struct ssl_ctx_st;

namespace quv::mqtt {

class TlsContext {
public:
    // Trusts only the CA of settings.caFile, takes only a broker certificate made out to
    // settings.host (a name, or an IP address), TLS 1.2 or later, and presents the client
    // certificate and key when they are set. Fails with 380 naming the file that cannot be used:
    // a connection never goes ahead without the TLS it was set up with.
    explicit TlsContext(const MqttSettings& settings);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // OpenSSL's context, for the MQTT library (which takes a reference of its own).
    ssl_ctx_st* handle() const noexcept;
    // Before each attempt: the verdict of the one before is forgotten.
    void forgetVerdict() noexcept;
    // Why the broker's certificate was refused since forgetVerdict; kind None when it was not.
    // Asked on the thread that connects (the check runs there, inside the handshake).
    const ConnectionProblem& verdict() const noexcept;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

// What an OpenSSL certificate check error (X509_V_ERR_...) means for the broker at host.
ConnectionProblem problemOfCertificate(int x509Error, const std::string& host);

}  // namespace quv::mqtt
