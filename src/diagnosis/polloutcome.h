#pragma once
// What one poll did with its source, kept beside the poll's own results. The record never feeds
// back into the poll, the refresh or any event: it only tells whether the picture is true.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quv {

// The class of a poll's outcome. The numbers are kept: hosts and tools store and compare them.
enum class PollOutcomeClass : int16_t {
    NotStarted = 0,           // no poll since the display was started (or it was never started)
    ReadUnchanged = 1,        // the source was read; the image is the one read before
    ReadChanged = 2,          // the source was read; the image changed
    SimFileMissing = 3,       // the simulation file does not exist
    SimFileUnreadable = 4,    // it exists but could not be read
    SimFileNotAFile = 5,      // the name is taken by a folder, a device or the like
    SimFileNotParseable = 6,  // it was read, but holds no image
    DriverCallFailed = 7,     // a call into the driver failed
    DriverNotAnswering = 8,   // a call into the driver did not return in time
    ImageInvalid = 9,         // the driver answered with an image that could not be unpacked
    ReadFailed = 10,          // the model could not take the image over
    PollingStopped = 11,      // no more polls until the display is started again
    PollingHalted = 12,       // polls come, but the display was halted (a fatal report)
};

// True for the two classes in which the source was read.
constexpr bool wasRead(PollOutcomeClass c) noexcept
{
    return c == PollOutcomeClass::ReadUnchanged || c == PollOutcomeClass::ReadChanged;
}

// A stable lower-case name per class ("read-unchanged", "sim-file-missing", ...), for tools.
std::string_view outcomeName(PollOutcomeClass c) noexcept;

struct PollOutcome {
    PollOutcomeClass outcome = PollOutcomeClass::NotStarted;
    // The poll's read result (6 changed, 5 unchanged, 8 unpack failure, 0 failure); -1 when
    // no read was made.
    int16_t result = -1;
    // The failure number behind a failed read or driver call; 0 otherwise.
    int32_t failureNumber = 0;
    // The error code of the protocol the read carried (0: none); only meaningful for reads that
    // delivered one (results 5, 6 and 8).
    uint8_t protocolCode = 0;
    // What it is about: the simulation file's path, the driver entry point, ...; may be empty.
    std::string subject;
    // A short English reason for logs and tools ("simulation file missing: /x/data.dat").
    std::string reason;
    std::chrono::steady_clock::time_point at{};
    std::chrono::system_clock::time_point wallTime{};
};

// Why a read delivered no image: the outcome class, the failure number and its subject.
struct ReadFailure {
    PollOutcomeClass outcome = PollOutcomeClass::ReadFailed;
    int32_t number = 0;
    std::string subject;
};

// The English reason text of an outcome, built from its class, number and subject.
std::string outcomeReason(PollOutcomeClass c, int32_t failureNumber, std::string_view subject);

}  // namespace quv
