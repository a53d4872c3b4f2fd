// The history file: RFC 4180 fields, ISO 8601 times with milliseconds, read back whole after a
// restart (newest N), a torn line skipped, a file that cannot be written reported once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_folder.h"
#include "history/historycsv.h"

namespace quv::history {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

const Time t0 = std::chrono::sys_days{std::chrono::year{2026} / 12 / 26} + 9h + 12min + 3s + 250ms;

std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HistoryCsv, LinesAreQuotedAsRfc4180AndReadBackEqual)
{
    struct Case {
        std::string text;
        std::string field;
    };
    const Case cases[] = {
        {"Door B", "Door B"},
        {"Tür, Kanal B", "\"Tür, Kanal B\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const HistoryEvent e{t0, 4, 7, c.text, 0, 1, 1};
        const std::string line = csvLine(e);
        EXPECT_EQ(line, "2026-12-26T09:12:03.250Z,4," + c.field + ",0,1,1,7,0\r\n");
        const auto back = parseCsv(std::string(kCsvHeader) + "\r\n" + line);
        ASSERT_EQ(back.size(), 1u) << c.text;
        EXPECT_EQ(back[0], e) << c.text;
    }
}

// first_out is the last column, added later: a line of a file written before it has seven
// fields and reads as an event without the flag; the flag is 0 or 1, anything else is no event.
TEST(HistoryCsv, TheFirstOutColumnIsLastAndOlderLinesWithoutItAreRead)
{
    EXPECT_EQ(csvLine({t0, 4, 7, "Door B", 0, 1, 1, true}), "2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,1\r\n");
    struct Case {
        const char* line;
        int events;  // how many it is
        bool firstOut;
    };
    const Case cases[] = {
        {"2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7", 1, false},
        {"2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,0", 1, false},
        {"2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,1", 1, true},
        {"2026-12-26T09:12:03.250Z,4,\"Door, B\",0,1,1,7", 1, false},
        {"2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,2", 0, false},
        {"2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,yes", 0, false},
        {"2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,", 0, false},
        {"2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,1,1", 0, false},
    };
    for (const Case& c : cases) {
        const auto events = parseCsv(std::string("time,node,input,old,new,state,input_no\r\n") + c.line + "\r\n");
        ASSERT_EQ(events.size(), static_cast<std::size_t>(c.events)) << c.line;
        if (c.events == 0) continue;
        EXPECT_EQ(events[0].firstOut, c.firstOut) << c.line;
        EXPECT_EQ(events[0].node, 4) << c.line;
        EXPECT_EQ(events[0].input, 7) << c.line;
    }
}

TEST(HistoryCsv, TimesAreIsoUtcWithMilliseconds)
{
    EXPECT_EQ(isoTime(t0), "2026-12-26T09:12:03.250Z");
    EXPECT_EQ(isoTime(Time{} - 1ms), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(parseIsoTime("2026-12-26T09:12:03.250Z"), t0);
    EXPECT_TRUE(parseIsoTime("1700-01-01T00:00:00.000Z"));
    EXPECT_TRUE(parseIsoTime("2200-12-31T23:59:59.999Z"));
    // A year beyond what the clock holds is refused, not overflowed into another time.
    for (const char* bad : {"2026-12-26T09:12:03Z", "2026-02-30T00:00:00.000Z", "2026-12-26 09:12:03.250Z", "x",
                            "1013-12-26T09:12:03.250Z", "9999-12-31T23:59:59.999Z", "0000-01-01T00:00:00.000Z"})
        EXPECT_FALSE(parseIsoTime(bad)) << bad;
}

TEST(HistoryCsv, LinesThatAreNoEventAreSkipped)
{
    const std::string text = std::string(kCsvHeader) + "\r\n" + csvLine({t0, 1, 2, "x", 0, 1, 1}) +
                             "not,an,event\r\n" + "2026-12-26T09:12:04.000Z,1,x,1,0,0,2\r\n" + "2026-12-26T09:12:0";
    const auto events = parseCsv(text);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].at, t0 + 750ms);
}

TEST(HistoryFile, StartReadsBackTheNewestAndKeepsTheFileToThem)
{
    test::TempFolder dir{"quvdiag-history"};
    const auto path = dir.path() / "history.csv";
    {
        HistoryFile f(path, nullptr);
        EXPECT_TRUE(f.start(10).empty());
        EXPECT_EQ(fileText(path), std::string(kCsvHeader) + "\r\n");
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(f.write({t0 + std::chrono::seconds(i), 1, 1, "x", static_cast<int16_t>(i % 2), static_cast<int16_t>((i + 1) % 2), 0}));
    }
    HistoryFile again(path, nullptr);
    const auto events = again.start(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.front().at, t0 + 2s);
    EXPECT_EQ(parseCsv(fileText(path)), events) << "the file holds just what the ring holds";
}

// A file written before the first_out column is read back and rewritten with it.
TEST(HistoryFile, StartTakesAFileWithoutTheFirstOutColumn)
{
    test::TempFolder dir{"quvdiag-history"};
    const auto path = dir.path() / "history.csv";
    std::ofstream(path, std::ios::binary) << "time,node,input,old,new,state,input_no\r\n"
                                          << "2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7\r\n"
                                          << "2026-12-26T09:12:03.450Z,4,Door B,1,0,0,7\r\n";
    HistoryFile f(path, nullptr);
    const auto events = f.start(10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (HistoryEvent{t0, 4, 7, "Door B", 0, 1, 1, false}));
    EXPECT_EQ(fileText(path), std::string(kCsvHeader) + "\r\n" + "2026-12-26T09:12:03.250Z,4,Door B,0,1,1,7,0\r\n" +
                                  "2026-12-26T09:12:03.450Z,4,Door B,1,0,0,7,0\r\n");
    EXPECT_TRUE(f.write({t0 + 1s, 4, 7, "Door B", 0, 1, 1, true}));
    EXPECT_TRUE(fileText(path).ends_with("2026-12-26T09:12:04.250Z,4,Door B,0,1,1,7,1\r\n")) << fileText(path);
}

TEST(HistoryFile, AFileThatCannotBeWrittenIsReportedOnce)
{
    test::TempFolder dir{"quvdiag-history"};
    int reports = 0;
    std::string why;
    HistoryFile f(dir.path() / "no-such-folder" / "history.csv", [&](const std::string& w) {
        ++reports;
        why = w;
    });
    f.start(10);
    EXPECT_FALSE(f.write({t0, 1, 1, "x", 0, 1, 1}));
    EXPECT_FALSE(f.write({t0, 1, 1, "x", 1, 0, 0}));
    EXPECT_EQ(reports, 1);
    EXPECT_NE(why.find("no-such-folder"), std::string::npos) << why;

    // A folder in the file's place is no history file either.
    std::filesystem::create_directory(dir.path() / "taken");
    int taken = 0;
    HistoryFile g(dir.path() / "taken", [&](const std::string&) { ++taken; });
    EXPECT_TRUE(g.start(10).empty());
    EXPECT_FALSE(g.write({t0, 1, 1, "x", 0, 1, 1}));
    EXPECT_EQ(taken, 1);
}

}  // namespace
}  // namespace quv::history
