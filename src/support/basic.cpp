#include "support/basic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/failure.h"
#include "support/text.h"

namespace quv {

double Round(double x, int digits)
{
    if (!std::isfinite(x)) return x;
    const double scale = std::pow(10.0, digits);
    const double scaled = x * scale;
    // nearbyint uses the current rounding mode, which is round-to-nearest-even by default.
    const double r = std::nearbyint(scaled);
    return digits == 0 ? r : r / scale;
}

template <class Int>
static Int convert(double x)
{
    if (std::isnan(x)) throw Failure(errOverflow);
    const double r = std::nearbyint(x);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) || r > static_cast<double>(std::numeric_limits<Int>::max()))
        throw Failure(errOverflow);
    return static_cast<Int>(r);
}

int16_t CInt(double x) { return convert<int16_t>(x); }
int32_t CLng(double x) { return convert<int32_t>(x); }
uint8_t CByte(double x) { return convert<uint8_t>(x); }

static bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads the longest numeric prefix of s starting at i; returns the end index (i when none).
static std::size_t numberEnd(std::string_view s, std::size_t i)
{
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t startDigits = j;
    while (j < s.size() && digit(s[j])) ++j;
    bool any = j > startDigits;
    if (j < s.size() && s[j] == '.') {
        std::size_t k = j + 1;
        while (k < s.size() && digit(s[k])) ++k;
        if (k > j + 1 || any) {
            any = any || k > j + 1;
            j = k;
        }
    }
    if (!any) return i;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E' || s[j] == 'd' || s[j] == 'D')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        const std::size_t expDigits = k;
        while (k < s.size() && digit(s[k])) ++k;
        if (k > expDigits) j = k;
    }
    return j;
}

static double parse(std::string_view s)
{
    // Most numbers of the installation's files are short whole numbers, read at every poll:
    // those up to 15 digits are exact in a double and need no copy for strtod.
    std::size_t i = s.empty() || (s[0] != '+' && s[0] != '-') ? 0 : 1;
    if (s.size() > i && s.size() - i <= 15) {
        int64_t v = 0;
        std::size_t j = i;
        for (; j < s.size() && digit(s[j]); ++j) v = v * 10 + (s[j] - '0');
        if (j == s.size()) return s[0] == '-' ? -static_cast<double>(v) : static_cast<double>(v);
    }
    std::string t(s);
    for (auto& c : t)
        if (c == 'd' || c == 'D') c = 'e';
    return std::strtod(t.c_str(), nullptr);
}

static double radixValue(std::string_view s, std::size_t i, int radix)
{
    double v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (digit(c)) d = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (d >= radix) break;
        v = v * radix + d;
    }
    return v;
}

double Val(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i + 1 < text.size() && text[i] == '&') {
        const char p = text[i + 1];
        if (p == 'h' || p == 'H') return radixValue(text, i + 2, 16);
        if (p == 'o' || p == 'O') return radixValue(text, i + 2, 8);
    }
    const std::size_t end = numberEnd(text, i);
    if (end == i) return 0;
    return parse(text.substr(i, end - i));
}

double CDbl(std::string_view text)
{
    // The common case, a short whole number as the simulation file holds 200 of: read at once.
    if (!text.empty() && text.size() <= 15 &&
        std::all_of(text.begin(), text.end(), [](char c) { return digit(c); })) {
        int64_t v = 0;
        for (char c : text) v = v * 10 + (c - '0');
        return static_cast<double>(v);
    }
    const auto t = trimBlanks(text);
    const std::size_t end = numberEnd(t, 0);
    if (t.empty() || end != t.size()) throw Failure(errTypeMismatch);
    return parse(t);
}

}  // namespace quv
