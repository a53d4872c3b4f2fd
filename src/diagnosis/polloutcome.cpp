/*
 * Turns a poll's outcome class into text, either a fixed name for tools or an English reason that
 * may carry the failure number and the subject, both picked by a switch over the class alone.
 */
#include "diagnosis/polloutcome.h"

namespace quv {

// The views point at string literals, so they stay valid for the whole run and nothing is
// allocated.
std::string_view outcomeName(PollOutcomeClass c) noexcept
{
    switch (c) {
    case PollOutcomeClass::NotStarted: return "not-started";
    case PollOutcomeClass::ReadUnchanged: return "read-unchanged";
    case PollOutcomeClass::ReadChanged: return "read-changed";
    case PollOutcomeClass::SimFileMissing: return "sim-file-missing";
    case PollOutcomeClass::SimFileUnreadable: return "sim-file-unreadable";
    case PollOutcomeClass::SimFileNotAFile: return "sim-file-not-a-file";
    case PollOutcomeClass::SimFileNotParseable: return "sim-file-not-parseable";
    case PollOutcomeClass::DriverCallFailed: return "driver-call-failed";
    case PollOutcomeClass::DriverNotAnswering: return "driver-not-answering";
    case PollOutcomeClass::ImageInvalid: return "image-invalid";
    case PollOutcomeClass::ReadFailed: return "read-failed";
    case PollOutcomeClass::PollingStopped: return "polling-stopped";
    case PollOutcomeClass::PollingHalted: return "polling-halted";
    }
    // Reached only by a value outside the enumerators, such as a stored number cast back to the
    // class.
    return "unknown";
}

std::string outcomeReason(PollOutcomeClass c, int32_t failureNumber, std::string_view subject)
{
    // Built only by the reasons that name them: a read's reason is asked for at every poll.
    const auto path = [&] { return std::string(subject); };
    // Called only in cases that print the number; the other classes drop it even when it is not 0.
    const auto number = [&] { return std::to_string(failureNumber); };
    switch (c) {
    case PollOutcomeClass::NotStarted: return "not started";
    case PollOutcomeClass::ReadUnchanged: return "read, unchanged";
    case PollOutcomeClass::ReadChanged: return "read, changed";
    // The simulation file reasons append the subject unchecked, so an empty one leaves the text
    // ending in a colon and a space.
    case PollOutcomeClass::SimFileMissing: return "simulation file missing: " + path();
    case PollOutcomeClass::SimFileUnreadable: return "simulation file unreadable (" + number() + "): " + path();
    case PollOutcomeClass::SimFileNotAFile: return "simulation file is not a file: " + path();
    case PollOutcomeClass::SimFileNotParseable: return "simulation file not parseable (" + number() + "): " + path();
    case PollOutcomeClass::DriverCallFailed:
        // The parentheses keep the choice to the suffix: number 53 gives "driver read failed (53)"
        // with an empty subject and "driver read failed (53): lost" with the subject "lost".
        return "driver read failed (" + number() + ")" + (subject.empty() ? "" : ": " + path());
    case PollOutcomeClass::DriverNotAnswering: return "driver not answering";
    case PollOutcomeClass::ImageInvalid: return "driver image invalid";
    case PollOutcomeClass::ReadFailed: return "read failed (" + number() + ")";
    case PollOutcomeClass::PollingStopped: return subject.empty() ? "polling stopped" : "polling stopped: " + path();
    case PollOutcomeClass::PollingHalted: return "polling halted";
    }
    return "unknown";
}

}  // namespace quv
