// The times of --since and --until.
#include "common/quvtest.h"
#include "historian/querytime.h"
#include "history/historycsv.h"

namespace quv::test {
namespace {

TEST(QueryTime, TakesIsoTimesAndSpansBack)
{
    // The odd 250 ms show that a span is taken off to the millisecond: -90s from 09:12:03.250
    // gives 09:10:33.250.
    const auto now = *history::parseIsoTime("2026-12-26T09:12:03.250Z");
    struct Case {
        const char* text;
        const char* expected;  // nullptr: refused
    };
    // A bare date means midnight UTC, and a time without a fraction comes back with .000. The row
    // -99999999999d has the same form as -7d, so it is refused for its size and not for its
    // spelling.
    const Case cases[] = {
        {"2026-12-25T23:59:59.999Z", "2026-12-25T23:59:59.999Z"},
        {"2026-12-25T23:59:59Z", "2026-12-25T23:59:59.000Z"},
        {"2026-12-25", "2026-12-25T00:00:00.000Z"},
        {"-90s", "2026-12-26T09:10:33.250Z"},
        {"-30m", "2026-12-26T08:42:03.250Z"},
        {"-24h", "2026-12-25T09:12:03.250Z"},
        {"-7d", "2026-12-19T09:12:03.250Z"},
        {"-0h", "2026-12-26T09:12:03.250Z"},
        // Not UTC, not a time, not a span
        {"2026-12-25T23:59:59", nullptr},
        {"2026-12-25T23:59:59+01:00", nullptr},
        {"2026-02-30", nullptr},
        {"2026-12-25T24:00:00Z", nullptr},
        {"2026-1-25", nullptr},
        {"yesterday", nullptr},
        {"-24", nullptr},
        {"-h", nullptr},
        {"-1w", nullptr},
        {"--1d", nullptr},
        {"-1.5h", nullptr},
        {"-99999999999d", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto t = historian::parseQueryTime(c.text, now);
        if (!c.expected) {
            EXPECT_FALSE(t) << c.text;
            continue;
        }
        // The ASSERT ends the whole test here, because the next check dereferences t; the EXPECTs
        // let the remaining rows run, with c.text naming the row that failed.
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(history::isoTime(*t), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace quv::test
