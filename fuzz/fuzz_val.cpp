// The BASIC number conversions on arbitrary text and on arbitrary doubles: Val never fails,
// CDbl fails with 13 only and agrees with Val where it succeeds, and CInt, CLng and CByte
// either give the rounded number within their range or fail with 6.
#include <cmath>
#include <cstring>
#include <limits>

#include "fuzz_support.h"
#include "support/basic.h"
#include "support/failure.h"

namespace {
using namespace quv;

template <class Int, class Convert>
void checkConversion(double x, Convert convert)
{
    const double r = std::nearbyint(x);
    const bool inRange = !std::isnan(x) && r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
                         r <= static_cast<double>(std::numeric_limits<Int>::max());
    try {
        const Int v = convert(x);
        FUZZ_CHECK(inRange);
        FUZZ_CHECK(static_cast<double>(v) == r);
    } catch (const Failure& f) {
        FUZZ_CHECK(f.number() == errOverflow);
        FUZZ_CHECK(!inRange);
    }
}

void checkNumber(double x)
{
    checkConversion<int16_t>(x, CInt);
    checkConversion<int32_t>(x, CLng);
    checkConversion<uint8_t>(x, [](double d) {
        const uint8_t b = CByte(d);
        FUZZ_CHECK(b <= 255);
        return b;
    });
    const double rounded = Round(x);
    FUZZ_CHECK(std::isnan(x) ? std::isnan(rounded) : rounded == std::nearbyint(x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzzInput(data, size);

    const double v = Val(text);
    FUZZ_CHECK(!std::isnan(v));
    checkNumber(v);
    try {
        const double d = CDbl(text);
        FUZZ_CHECK(!std::isnan(d));
        FUZZ_CHECK(d == v);
    } catch (const Failure& f) {
        FUZZ_CHECK(f.number() == errTypeMismatch);
    }

    // The leading bytes as a double reach the conversions with NaN, infinities and subnormals.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        checkNumber(raw);
        for (const int digits : {-3, 1, 2, 6}) {
            const double r = Round(raw, digits);
            if (std::isfinite(raw) && std::fabs(raw) < 1e15) FUZZ_CHECK(std::isfinite(r));
        }
    }
    return 0;
}
