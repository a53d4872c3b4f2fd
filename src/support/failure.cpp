/*
 * Supplies the text that goes with a failure number. The constructor taking a number alone looks
 * its text up in standardDescription and delegates to the two-argument one, which stores both.
 */
#include "support/failure.h"

namespace quv {

std::string standardDescription(int32_t number)
{
    // A number added to FailureNumber needs a case here too; otherwise a failure raised with the
    // number alone is logged as a bare label.
    switch (number) {
    case errInvalidCall: return "Invalid procedure call or argument";
    case errOverflow: return "Overflow";
    case errOutOfMemory: return "Out of memory";
    case errSubscript: return "Subscript out of range";
    case errFileTooLarge: return "Out of string space";
    case errTypeMismatch: return "Type mismatch";
    case errDllLoad: return "Error in loading DLL";
    case errInternal: return "Internal error";
    case errBadFile: return "Bad file name or number";
    case errFileNotFound: return "File not found";
    case errInputPastEnd: return "Input past end of file";
    case errPermissionDenied: return "Permission denied";
    case errPathFileAccess: return "Path/File access error";
    case errPathNotFound: return "Path not found";
    case errObjectNotSet: return "Object variable or With block variable not set";
    case errElementMissing: return "Control array element doesn't exist";
    case errAlreadyLoaded: return "Object already loaded";
    case errInvalidProperty: return "Invalid property value";
    case errRemoteCellNotLive: return "The remote cell is not live";
    case errDriverNotAnswering: return "The driver did not answer in time";
    case errDriverHelperLost: return "The driver helper process is not running";
    case errEntryPointMissing: return "Can't find DLL entry point";
    case errDuplicateKey: return "This key is already associated with an element of this collection";
    // Failure(1000), for example, keeps its number but has an empty description() and what().
    default: return {};
    }
}

Failure::Failure(int32_t number) : Failure(number, standardDescription(number)) {}

// The base class is initialised before the members, so runtime_error copies the text for what()
// before the move into description_ takes it.
Failure::Failure(int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description))
{
}

}  // namespace quv
