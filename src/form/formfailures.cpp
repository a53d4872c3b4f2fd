#include "form/formfailures.h"

namespace quv::form {

std::string formFailureDescription(int32_t number)
{
    switch (number) {
    case errCantUnloadDesigned: return "Can't unload controls created at design time";
    case errInvalidPropertyIndex: return "Invalid property array index";
    default: return standardDescription(number);
    }
}

void fail(int32_t number) { throw Failure(number, formFailureDescription(number)); }

}  // namespace quv::form
