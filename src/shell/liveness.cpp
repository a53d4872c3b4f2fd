/*
 * Turns the latest poll outcome and two remembered times into a verdict on whether the picture is
 * live, and turns that verdict into words for the operator. judgeLiveness settles one reason and
 * copies the outcome into the state; the text functions then work from that state alone, without
 * reading a clock. Wording is looked up by language key, with an English sentence built here or
 * taken from the outcome as the fallback.
 */
#include "shell/liveness.h"

#include "diagnosis/quvcircuit.h"
#include "support/language.h"

namespace quv::shell {

namespace {

using Clock = std::chrono::steady_clock;

// The language text of key with the parameters text, or the English fallback when the lookup
// fails or has no text for the key.
std::string text(const std::string& key, const std::string& params, const std::string& english)
{
    try {
        // Parameters follow the key after a "|": key QuvDiagLiveErrProt with "7" is looked up as
        // "QuvDiagLiveErrProt|7".
        const std::string t = GetDBString(params.empty() ? key : key + "|" + params);
        // A lookup that hands back the bare key counts as having no text, so the operator doesn't
        // see key names.
        if (!t.empty() && t != key) return t;
    } catch (...) {
    }
    return english;
}

}  // namespace

LiveState judgeLiveness(const PollOutcome& latest, const LiveHistory& history, Clock::time_point now,
                        std::chrono::milliseconds window)
{
    LiveState s;
    s.outcome = latest;
    // Without a good read the time runs from the start; without a start it is zero, since now is
    // subtracted from itself.
    const auto since = history.lastGoodRead ? *history.lastGoodRead : history.startedAt.value_or(now);
    s.sinceGoodRead = std::chrono::duration_cast<std::chrono::milliseconds>(now - since);

    // The first match wins. Stopped and halted come before the window test, because a good read
    // 200 ms old would otherwise keep a stopped display live. With a window of 1000 ms, an age of
    // 999 ms is live and 1000 ms is not.
    if (latest.outcome == PollOutcomeClass::PollingStopped) s.reason = LiveReason::PollingStopped;
    else if (latest.outcome == PollOutcomeClass::PollingHalted) s.reason = LiveReason::PollingHalted;
    else if (!history.startedAt) s.reason = LiveReason::NotStarted;
    else if ((wasRead(latest.outcome) || latest.outcome == PollOutcomeClass::ImageInvalid) && latest.protocolCode != 0)
        s.reason = LiveReason::ErrorProtocol;
    else if (s.sinceGoodRead >= window) s.reason = LiveReason::NoGoodRead;
    else s.reason = LiveReason::Live;
    s.live = s.reason == LiveReason::Live;
    return s;
}

std::string notLiveWord() { return text("QuvDiagNotLive", {}, "NOT LIVE"); }

std::string notLiveHintText(const LiveState& state)
{
    switch (state.reason) {
    case LiveReason::PollingHalted: return text("QuvDiagLiveHintHalted", {}, "see the Errors panel below; Ctrl+R restarts");
    case LiveReason::PollingStopped: return text("QuvDiagLiveHintStopped", {}, "Ctrl+R restarts");
    default: return {};
    }
}

namespace {

// Shared by haltReason and notLiveReasonText, so that the choice of language key and the English
// fallback agree on whether a node is named.
bool haltNamesNode(int32_t number, std::string_view node) { return number == QuvCircuit::kErrNodeTimeout && !node.empty(); }

}  // namespace

std::string haltReason(int32_t number, std::string_view node)
{
    if (haltNamesNode(number, node)) return "polling halted: node " + std::string(node) + " does not answer";
    return "polling halted";
}

std::string notLiveReasonText(const LiveState& state)
{
    const PollOutcome& o = state.outcome;
    const std::string number = std::to_string(o.failureNumber);
    switch (state.reason) {
    case LiveReason::Live: return {};
    case LiveReason::NotStarted: return text("QuvDiagLiveNotStarted", {}, "the display has not been started");
    case LiveReason::PollingStopped: {
        // A stop with a cause (the driver helper that could not run) names it.
        const std::string stopped = text("QuvDiagLiveStopped", {}, "polling stopped");
        return o.subject.empty() ? stopped : stopped + ": " + o.subject;
    }
    case LiveReason::PollingHalted:
        if (haltNamesNode(o.failureNumber, o.subject))
            return text("QuvDiagLiveHaltedTimeOut", o.subject, haltReason(o.failureNumber, o.subject));
        return text("QuvDiagLiveHalted", {}, haltReason(o.failureNumber, o.subject));
    case LiveReason::ErrorProtocol:
        return text("QuvDiagLiveErrProt", std::to_string(o.protocolCode),
                    "error protocol " + std::to_string(o.protocolCode) + ", node data not read");
    case LiveReason::NoGoodRead: break;
    }
    // Only NoGoodRead gets here; the latest outcome's class now picks the wording.
    switch (o.outcome) {
    case PollOutcomeClass::SimFileMissing: return text("QuvDiagLiveSimMissing", o.subject, o.reason);
    case PollOutcomeClass::SimFileUnreadable: return text("QuvDiagLiveSimUnreadable", o.subject, o.reason);
    case PollOutcomeClass::SimFileNotAFile: return text("QuvDiagLiveSimNotAFile", o.subject, o.reason);
    case PollOutcomeClass::SimFileNotParseable: return text("QuvDiagLiveSimNotParseable", o.subject, o.reason);
    // The subject is shown as it stands, without a language lookup.
    case PollOutcomeClass::DriverCallFailed:
        // A failure that names its subject (a watched cell and why it is not live) is that reason.
        if (!o.subject.empty()) return o.subject;
        return text("QuvDiagLiveDriverFailed", number, o.reason);
    case PollOutcomeClass::DriverNotAnswering: return text("QuvDiagLiveDriverNotAnswering", {}, o.reason);
    case PollOutcomeClass::ImageInvalid: return text("QuvDiagLiveImageInvalid", {}, o.reason);
    case PollOutcomeClass::ReadFailed: return text("QuvDiagLiveReadFailed", number, o.reason);
    default: break;
    }
    // Good reads, but none for the whole window: polls stopped coming.
    const std::string seconds = std::to_string(state.sinceGoodRead.count() / 1000);
    return text("QuvDiagLiveNoPoll", seconds, "no poll for " + seconds + " s");
}

}  // namespace quv::shell
