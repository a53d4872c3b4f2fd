/*
 * Pins down the numeric conversions: rounding with ties to even, the range limits of the integer
 * types, and the two ways of reading a number from text. Range is judged on the rounded value, so
 * a fraction just past a limit may still pass.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/quvtest.h"
#include "support/basic.h"
#include "support/failure.h"

namespace quv {
namespace {

using test::failureOf;

TEST(Round, HalvesGoToTheEvenNeighbour)
{
    struct Case { double in; int digits; double out; };
    // With one digit the tie is settled on that digit: 1.25 lies between 1.2 and 1.3 and goes to
    // the even 1.2.
    const Case cases[] = {
        {0.5, 0, 0}, {1.5, 0, 2}, {2.5, 0, 2}, {-0.5, 0, 0}, {-1.5, 0, -2}, {2.4999, 0, 2},
        {2.6, 0, 3}, {1.25, 1, 1.2}, {1.35, 1, 1.4},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Round(c.in, c.digits), c.out) << c.in << " digits " << c.digits;
}

TEST(IntegerConversion, RoundsHalfEvenAndFailsWithOverflowOutsideTheRange)
{
    EXPECT_EQ(CInt(2.5), 2);
    EXPECT_EQ(CInt(3.5), 4);
    EXPECT_EQ(CInt(-32768.4), -32768);
    EXPECT_EQ(CInt(32767.4), 32767);
}

TEST(IntegerConversion, OverflowCases)
{
    // 32767.5 is a tie that rounds to the even 32768, one above the range, while 32767.4 above
    // still fits.
    for (double v : {32767.5, -32768.6, 1e10, std::nan("")}) {
        EXPECT_EQ(failureOf([&] { (void)CInt(v); }), errOverflow) << "CInt(" << v << ")";
    }
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    EXPECT_THROW((void)CLng(2147483647.5), Failure);
}

TEST(ByteConversion, AcceptsZeroTo255Only)
{
    EXPECT_EQ(CByte(0), 0);
    EXPECT_EQ(CByte(255), 255);
    EXPECT_EQ(CByte(254.5), 254);
    EXPECT_EQ(CByte(-0.5), 0);
    // 255.5 rounds to 256 and -0.6 to -1, so both fail, whereas -0.5 rounds to 0 and passes.
    for (double v : {255.5, 256.0, -0.6, -1.0}) {
        EXPECT_EQ(failureOf([&] { (void)CByte(v); }), errOverflow) << "CByte(" << v << ")";
    }
}

TEST(Val, ReadsTheLeadingNumber)
{
    struct Case { const char* in; double out; };
    // Text without a number gives 0 instead of failing, and an unfinished exponent is dropped:
    // "1e" reads as 1.
    const Case cases[] = {
        {"12", 12}, {"  7,", 7}, {"\t-3abc", -3}, {"1.5e2x", 150}, {"2.5", 2.5}, {".5", 0.5},
        {"abc", 0}, {"", 0}, {"-", 0}, {"3 4", 3}, {"&H1F", 31}, {"&o17", 15}, {"1e", 1}, {"+8", 8},
        {"10,", 10}, {"5.", 5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.in), c.out) << '"' << c.in << '"';
}

TEST(CDbl, AcceptsOnlyAWholeNumber)
{
    EXPECT_DOUBLE_EQ(CDbl(" 42 "), 42);
    EXPECT_DOUBLE_EQ(CDbl("-1.5"), -1.5);
    // Blanks around a number are accepted, but blanks alone or trailing text fail, unlike with
    // Val.
    for (const char* bad : {"", " ", "abc", "12a", "1 2"}) {
        EXPECT_EQ(failureOf([&] { (void)CDbl(bad); }), errTypeMismatch) << "CDbl(\"" << bad << "\")";
    }
}

}  // namespace
}  // namespace quv
