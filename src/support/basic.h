#pragma once
// Number conversions with fixed rounding and range rules: CInt (16-bit), CLng (32-bit) and CByte
// round halves to even and fail with Overflow (6) outside the range of their result; Val reads
// the leading number of a text. True is -1 and false 0 where flags are stored as numbers.
#include <cstdint>
#include <string_view>

namespace quv {

constexpr int16_t vbTrue = -1;
constexpr int16_t vbFalse = 0;

// Rounds to `digits` decimal places, halves to the even neighbour.
double Round(double x, int digits = 0);

int16_t CInt(double x);
int32_t CLng(double x);
uint8_t CByte(double x);

// The number at the start of text: leading blanks are skipped, then an optional sign, digits,
// a decimal point with digits and an exponent (E or D) are read as far as they fit; the rest is
// ignored. "&H" and "&O" prefixes read hexadecimal and octal integers. No number gives 0.
double Val(std::string_view text);

// Strict conversion of a whole text (blanks around it allowed) to a number; anything else
// fails with Type mismatch (13).
double CDbl(std::string_view text);

}  // namespace quv
