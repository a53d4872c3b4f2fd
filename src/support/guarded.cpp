/*
 * Turns an exception into a Failure by its dynamic type; an unrecognised one becomes errInternal
 * with its what() text appended.
 */
#include "support/guarded.h"

#include <new>

namespace quv {

Failure asFailure(const std::exception& e)
{
    if (auto f = dynamic_cast<const Failure*>(&e)) return *f;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return Failure(errOutOfMemory);
    if (dynamic_cast<const std::out_of_range*>(&e)) return Failure(errSubscript);
    return Failure(errInternal, std::string(standardDescription(errInternal)) + ": " + e.what());
}

}  // namespace quv
