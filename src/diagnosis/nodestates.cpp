/*
 * Compares a node's two input channels by a few masked bits and builds the translated list of
 * state names.
 */
#include "diagnosis/nodestates.h"

#include "support/language.h"

namespace quv {

bool IsChannelMismatch(uint8_t A1, uint8_t B1, uint8_t B2)
{
    const int x = A1 & 0x90;
    const int y = B1 & 0x90;
    const bool z = (B2 & 0x10) != 0;
    if (x != y) return true;
    // Here x equals y, so A1 = B1 = 0x90 with B2 = 0x00 is a mismatch.
    if (x == 0x90) return !z;
    if (x == 0x10 || x == 0x80) return z;
    return false;
}

Collection<std::string> GetStateNames()
{
    Collection<std::string> names;
    for (const auto key : kStateNameKeys) names.Add(GetDBString(key));
    return names;
}

}  // namespace quv
