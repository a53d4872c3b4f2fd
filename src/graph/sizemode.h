#pragma once
// The size modes of a node element (its iSize): the large layout writes kSizeLarge, the compact
// layout leaves the initial kSizeSmall. The element treats every value but 1 as small.
#include <cstdint>

namespace quv::graph {

inline constexpr int16_t kSizeSmall = 0;
inline constexpr int16_t kSizeLarge = 1;

}  // namespace quv::graph
