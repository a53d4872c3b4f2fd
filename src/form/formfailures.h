#pragma once
// Failure numbers of the presentation model beyond the shared ones in support/failure.h. They
// follow the classic BASIC runtime, as every failure of the code base does.
#include <cstdint>
#include <string>

#include "support/failure.h"

namespace quv::form {

// Unloading a control array element that was placed at design time (element 0 and other
// designed members) fails with this number.
constexpr int32_t errCantUnloadDesigned = 362;
// An index of an indexed property (grid cell, column width) outside its range.
constexpr int32_t errInvalidPropertyIndex = 381;

// The description that goes with one of the numbers above or in support/failure.h.
std::string formFailureDescription(int32_t number);

[[noreturn]] void fail(int32_t number);

}  // namespace quv::form
