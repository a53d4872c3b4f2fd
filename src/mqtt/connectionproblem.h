#pragma once
// Why a connection to the broker is not up, in the words an operator acts on: the broker's
// answer, the TLS error, or what the network said. One text per cause, so that a client that
// keeps failing for the same reason says it once.
#include <chrono>
#include <cstdint>
#include <string>

namespace quv::mqtt {

enum class ProblemKind : int16_t {
    None = 0,
    Unreachable = 1,         // no route, a host name that resolves to nothing, no answer in time
    Refused = 2,             // nothing listens on the port: the TCP connection was refused
    NotAuthorised = 3,       // the broker refused the login, or a client without one
    CertificateExpired = 4,  // the broker's certificate is out of its validity
    UnknownCa = 5,           // the broker's certificate is not signed by the CA of CAFile
    HostNameMismatch = 6,    // the broker's certificate is made out to another name
    Tls = 7,                 // any other TLS failure (the broker refused our certificate, say)
    Rejected = 8,            // the broker refused for another reason (client id, protocol, unavailable)
    Lost = 9,                // a connection that was up ended
};

struct ConnectionProblem {
    ProblemKind kind = ProblemKind::None;
    std::string text;  // empty for None

    bool operator==(const ConnectionProblem&) const = default;
};

// A system call's error while connecting or connected (errno).
ConnectionProblem problemOfErrno(int error);
// A host name the resolver finds nothing for.
ConnectionProblem problemOfLookup(const std::string& host);
// The broker's refusal in its CONNACK (MQTT 3.1.1 return codes 1 to 5). user: the login
// offered, empty for none (the password never appears).
ConnectionProblem problemOfRefusal(int returnCode, const std::string& user);
// A TLS failure that no certificate check explains, with the library's words for it.
ConnectionProblem problemOfTls(const std::string& what);
// An attempt the broker did not answer within limit.
ConnectionProblem problemOfSilence(std::chrono::milliseconds limit);
// A connection that was up and ended: why, as the library or the broker tells it.
ConnectionProblem problemOfLoss(const std::string& why);

}  // namespace quv::mqtt
