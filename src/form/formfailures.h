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

// The tree's own numbers: an entry number outside 1..Count, a key (or a parent's key) that no
// entry has, a key that another entry has already.
constexpr int32_t errTreeIndexOutOfBounds = 35600;
constexpr int32_t errTreeElementNotFound = 35601;
constexpr int32_t errTreeKeyNotUnique = 35602;
// The grid's own numbers: a current row (column) outside the grid.
constexpr int32_t errGridInvalidRow = 30009;
constexpr int32_t errGridInvalidCol = 30010;

// The description that goes with one of the numbers above or in support/failure.h.
std::string formFailureDescription(int32_t number);

[[noreturn]] void fail(int32_t number);

}  // namespace quv::form
