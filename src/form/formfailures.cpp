/*
 * Gives failure numbers their texts and throws them; form code calls fail() or builds a Failure
 * itself when it adds detail to the text.
 */
#include "form/formfailures.h"

namespace quv::form {

std::string formFailureDescription(int32_t number)
{
    switch (number) {
    case errCantUnloadDesigned: return "Can't unload controls created at design time";
    case errInvalidPropertyIndex: return "Invalid property array index";
    case errTreeIndexOutOfBounds: return "Index out of bounds";
    case errTreeElementNotFound: return "Element not found";
    case errTreeKeyNotUnique: return "Key is not unique in collection";
    case errGridInvalidRow: return "Invalid Row value";
    case errGridInvalidCol: return "Invalid Col value";
    // Numbers without a text here, such as errInvalidProperty, get the shared one, so fail() takes
    // both sorts.
    default: return standardDescription(number);
    }
}

void fail(int32_t number) { throw Failure(number, formFailureDescription(number)); }

}  // namespace quv::form
