/*
 * Turns the raw evidence that a connection is not up (an errno, a CONNACK return code, a time
 * limit, a library's words) into a kind that code can branch on and a text to show. The functions
 * keep no state of their own, so the same cause gives an equal ConnectionProblem and a caller can
 * tell a repeat by comparing.
 */
#include "mqtt/connectionproblem.h"

#include <cerrno>
#include <cstring>

namespace quv::mqtt {

ConnectionProblem problemOfErrno(int error)
{
    // Copied at once, as a later strerror call may overwrite the buffer it returns.
    const std::string said = std::strerror(error);
    if (error == ECONNREFUSED) return {ProblemKind::Refused, "refused: nothing listens there (" + said + ")"};
    return {ProblemKind::Unreachable, "unreachable: " + said};
}

ConnectionProblem problemOfLookup(const std::string& host)
{
    return {ProblemKind::Unreachable, "unreachable: the host name " + host + " is not known"};
}

ConnectionProblem problemOfRefusal(int returnCode, const std::string& user)
{
    // Used by codes 4 and 5 alone.
    const std::string login = user.empty() ? "without a login (User= is empty)" : "for User=" + user;
    switch (returnCode) {
    case 4: return {ProblemKind::NotAuthorised, "not authorised: bad user name or password " + login};
    case 5: return {ProblemKind::NotAuthorised, "not authorised " + login};
    case 1: return {ProblemKind::Rejected, "refused by the broker: it does not speak MQTT 3.1.1"};
    case 2: return {ProblemKind::Rejected, "refused by the broker: it does not take the client id"};
    case 3: return {ProblemKind::Rejected, "refused by the broker: the service is unavailable"};
    default: return {ProblemKind::Rejected, "refused by the broker (return code " + std::to_string(returnCode) + ")"};
    }
}

ConnectionProblem problemOfTls(const std::string& what) { return {ProblemKind::Tls, "TLS: " + what}; }

ConnectionProblem problemOfSilence(std::chrono::milliseconds limit)
{
    const auto ms = limit.count();
    // Whole seconds are told in s: 10000 gives "10 s", 1500 gives "1500 ms".
    const std::string span = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return {ProblemKind::Unreachable, "unreachable: no answer within " + span};
}

ConnectionProblem problemOfLoss(const std::string& why) { return {ProblemKind::Lost, why}; }

}  // namespace quv::mqtt
