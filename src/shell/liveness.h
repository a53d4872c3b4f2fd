#pragma once
// Whether the picture a display shows is live, judged from its poll outcomes alone. Not live:
// polling stopped or halted, the latest read carried an error protocol (code byte not 0), or no
// read of the source succeeded for a whole window (one second, five ticks). An image that stays
// the same for an hour is live: an unchanged read is a good read.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnosis/polloutcome.h"

namespace quv::shell {

inline constexpr std::chrono::milliseconds kLiveWindow{1000};

// Why the picture is not live. The numbers are kept.
enum class LiveReason : int16_t {
    Live = 0,
    NotStarted = 1,      // the display was never started
    PollingStopped = 2,  // ResetQuv, a failed start or a failed tick: no more polls
    PollingHalted = 3,   // polls come, but a fatal report halted the display
    ErrorProtocol = 4,   // the latest read carried an error protocol: the node data are not the cell's
    NoGoodRead = 5,      // no read succeeded for the whole window (failed reads, or no polls at all)
};

// What the judgement needs besides the latest outcome.
struct LiveHistory {
    std::optional<std::chrono::steady_clock::time_point> startedAt;     // the latest InitQuv
    std::optional<std::chrono::steady_clock::time_point> lastGoodRead;  // since that start
};

struct LiveState {
    bool live = false;
    LiveReason reason = LiveReason::NotStarted;
    // The outcome judged from (its class, number and subject name the cause of NoGoodRead).
    PollOutcome outcome;
    // Time since the last good read, or since the start when there was none.
    std::chrono::milliseconds sinceGoodRead{0};
};

LiveState judgeLiveness(const PollOutcome& latest, const LiveHistory& history,
                        std::chrono::steady_clock::time_point now, std::chrono::milliseconds window = kLiveWindow);

// The reason of a state that is not live in the current language ("simulation file missing:
// /cell/util/data.dat"); empty while live. Never throws: a failing lookup gives the English text.
std::string notLiveReasonText(const LiveState& state);
// The word for "not live" in the current language (the banner's first word).
std::string notLiveWord();
// What the operator can do about it, in the current language, for a host to append to the
// reason: for a halt where the details are and how to start again ("see the Errors panel
// below; Ctrl+R restarts"), for stopped polling how to start again ("Ctrl+R restarts"); empty
// otherwise, as the picture is live again at the next good read. Never throws.
std::string notLiveHintText(const LiveState& state);

// The English reason of a halt by fatal report number (0: not by a report), naming the node
// for a time-out that names one ("polling halted: node 3 (XSB) does not answer").
std::string haltReason(int32_t number, std::string_view node);

}  // namespace quv::shell
