#pragma once
// A failing step throws Failure: an error number and a description.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quv {

// Error numbers shared across the code base. Logs, hosts and scripts see them, so each keeps its
// value; the name says what went wrong.
enum FailureNumber : int32_t {
    errInvalidCall = 5,        // invalid procedure call or argument
    errOverflow = 6,
    errOutOfMemory = 7,        // an allocation failed (std::bad_alloc)
    errSubscript = 9,          // subscript out of range
    errFileTooLarge = 14,      // out of string space: a file beyond the limit of its reader
    errTypeMismatch = 13,
    errDllLoad = 48,           // error in loading a library
    errInternal = 51,
    errBadFile = 52,           // bad file name or number
    errFileNotFound = 53,
    errInputPastEnd = 62,
    errPermissionDenied = 70,
    errPathFileAccess = 75,
    errPathNotFound = 76,
    errObjectNotSet = 91,
    errElementMissing = 340,   // control array element does not exist
    errAlreadyLoaded = 360,
    errInvalidProperty = 380,
    errRemoteCellNotLive = 389,   // a cell watched over MQTT is offline, silent or not live itself
    errDriverNotAnswering = 286,  // a driver call missed its deadline (the runtime's answer timeout)
    errDriverHelperLost = 287,    // the driver's helper process ended, could not start or broke the protocol
    errEntryPointMissing = 453,
    errDuplicateKey = 457,
};

// The standard description of a number; empty for a number without one.
std::string standardDescription(int32_t number);

class Failure : public std::runtime_error {
public:
    explicit Failure(int32_t number);
    Failure(int32_t number, std::string description);

    int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }

private:
    int32_t number_;
    std::string description_;
};

}  // namespace quv
