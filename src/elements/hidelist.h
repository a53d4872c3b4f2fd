#pragma once
// A node type's hide list ("3,7" hides inputs 3 and 7), read into one flag per input. The node
// element, the command-line evaluation and the fuzz target read lists through this one rule.
#include <array>
#include <cstdint>
#include <string_view>

namespace quv::elements {

// Input flags 1 to 12 at positions 0 to 11: -1 = the input is taken into account, 0 = hidden.
using NodeEntryFlags = std::array<int16_t, 12>;

// One pair of enclosing quotes is dropped; a text of at most two characters (counted in UTF-8
// characters) hides nothing. Otherwise each comma-separated item is read as a number and rounded;
// 1 to 12 hides that input. A list holding any other item hides every input, rather than show
// inputs it meant to hide.
NodeEntryFlags parseHideList(std::string_view hideList);

}  // namespace quv::elements
