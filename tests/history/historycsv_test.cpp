// The history file: RFC 4180 fields, ISO 8601 times with milliseconds, read back whole after a
// restart (newest N), a torn line skipped, a file that cannot be written reported once, the file
// bounded while it is written, and links, FIFOs and devices in its place refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/promptly.h"
#include "common/temp_folder.h"
#include "history/historycsv.h"

namespace quv::history {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// The 250 ms part is deliberately not zero, so a conversion that drops milliseconds fails the
// comparisons below.
const Time t0 = std::chrono::sys_days{std::chrono::year{2026} / 12 / 26} + 9h + 12min + 3s + 250ms;

namespace fs = std::filesystem;

std::string fileText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Event i of a run: one input toggling, its time telling which it is.
HistoryEvent eventNo(int i)
{
    return {t0 + std::chrono::milliseconds(200 * i), 3, 7, "Door", static_cast<int16_t>(i % 2),
            static_cast<int16_t>((i + 1) % 2), 1, };
}

std::size_t linesIn(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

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
    // A year beyond what the clock holds is refused, not overflowed into another time; so is a
    // leap second that runs into a day beyond it, and anything but the one form written (signs,
    // blanks, short fields), which would read as another time than it says.
    for (const char* bad : {"2026-12-26T09:12:03Z", "2026-02-30T00:00:00.000Z", "2026-12-26 09:12:03.250Z", "x",
                            "1013-12-26T09:12:03.250Z", "9999-12-31T23:59:59.999Z", "0000-01-01T00:00:00.000Z",
                            "2262-04-10T23:59:60.999Z", "2026-12-26T-1:-5:-9.-99Z", "2026-12-26T09:12:03.25Z0",
                            "2026-12-26T+9:12:03.250Z", "2026-12-26T 9:12:03.250Z"})
        EXPECT_FALSE(parseIsoTime(bad)) << bad;
    // A leap second is the first moment of the next minute, and written back as such.
    const auto leap = parseIsoTime("2016-12-31T23:59:60.500Z");
    ASSERT_TRUE(leap);
    EXPECT_EQ(isoTime(*leap), "2017-01-01T00:00:00.500Z");
    EXPECT_EQ(parseIsoTime(isoTime(*leap)), leap);
}

TEST(HistoryCsv, LinesThatAreNoEventAreSkipped)
{
    // Four lines follow the header: an event, a line of words, another event and one cut off
    // inside its time. Only the first and third count.
    const std::string text = std::string(kCsvHeader) + "\r\n" + csvLine({t0, 1, 2, "x", 0, 1, 1}) +
                             "not,an,event\r\n" + "2026-12-26T09:12:04.000Z,1,x,1,0,0,2\r\n" + "2026-12-26T09:12:0";
    const auto events = parseCsv(text);
    ASSERT_EQ(events.size(), 2u);
    // 09:12:04.000 less 09:12:03.250 is 750 ms, which shows that reading went on after the bad
    // line.
    EXPECT_EQ(events[1].at, t0 + 750ms);
}

TEST(HistoryFile, StartReadsBackTheNewestAndKeepsTheFileToThem)
{
    test::TempFolder dir{"quvdiag-history"};
    const auto path = dir.path() / "history.csv";
    {
        // The inner scope destroys this object before the same path is opened again, as a restart
        // would.
        HistoryFile f(path, nullptr);
        EXPECT_TRUE(f.start(10).empty());
        // Read while f is still open, so the header must have reached the disk by the time start
        // returns.
        EXPECT_EQ(fileText(path), std::string(kCsvHeader) + "\r\n");
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(f.write({t0 + std::chrono::seconds(i), 1, 1, "x", static_cast<int16_t>(i % 2), static_cast<int16_t>((i + 1) % 2), 0}));
    }
    HistoryFile again(path, nullptr);
    const auto events = again.start(3);
    ASSERT_EQ(events.size(), 3u);
    // Events were written at t0 to t0 + 4 s; the newest three begin at t0 + 2 s and come back
    // oldest first.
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
    // The callback holds references to reports and why, so both are declared before f and outlive
    // it.
    HistoryFile f(dir.path() / "no-such-folder" / "history.csv", [&](const std::string& w) {
        ++reports;
        why = w;
    });
    f.start(10);
    EXPECT_FALSE(f.write({t0, 1, 1, "x", 0, 1, 1}));
    EXPECT_FALSE(f.write({t0, 1, 1, "x", 1, 0, 0}));
    // One start and two failed writes together give a single report.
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

// A file written by a running display holds the newest events of the ring's size and what came
// since, never more than that size and 10 %: the event past the bound writes the newest events
// anew. After every event the file starts with its header and ends with the events just
// written, in order.
TEST(HistoryFile, TheFileStaysWithinItsBoundOverARunOfChanges)
{
    test::TempFolder dir{"quvdiag-history"};
    const auto path = dir.path() / "history.csv";
    constexpr std::size_t kHistorySize = 100;
    ASSERT_EQ(HistoryFile::limitFor(kHistorySize), 110u);
    int reports = 0;
    HistoryFile f(path, [&](const std::string&) { ++reports; });
    EXPECT_TRUE(f.start(kHistorySize).empty());
    std::size_t most = 0;
    std::size_t rewrites = 0;
    std::size_t heldBefore = 0;
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_TRUE(f.write(eventNo(i))) << i;
        const std::string text = fileText(path);
        ASSERT_TRUE(text.starts_with(std::string(kCsvHeader) + "\r\n")) << i;
        const auto events = parseCsv(text);
        ASSERT_EQ(linesIn(text), events.size() + 1) << "every line but the header is an event, after " << i;
        ASSERT_LE(events.size(), HistoryFile::limitFor(kHistorySize)) << i;
        ASSERT_GE(events.size(), std::min<std::size_t>(static_cast<std::size_t>(i), kHistorySize)) << i;
        for (std::size_t k = 0; k < events.size(); ++k)
            ASSERT_EQ(events[k], eventNo(i - static_cast<int>(events.size() - 1 - k))) << i << ", event " << k;
        if (events.size() < heldBefore) ++rewrites;
        heldBefore = events.size();
        most = std::max(most, events.size());
    }
    EXPECT_EQ(most, HistoryFile::limitFor(kHistorySize));
    EXPECT_EQ(rewrites, (1000u - 110u + 10u) / 11u) << "one rewrite per 11 events once the file is full";
    EXPECT_EQ(reports, 0);

    // Read back at the next start: the newest of the ring's size.
    HistoryFile again(path, nullptr);
    const auto kept = again.start(kHistorySize);
    ASSERT_EQ(kept.size(), kHistorySize);
    EXPECT_EQ(kept.back(), eventNo(1000));
    EXPECT_EQ(parseCsv(fileText(path)), kept);
}

// A file removed while the display runs starts again with its header and the event that came;
// one replaced by another regular file is taken as it is and bounded the same.
TEST(HistoryFile, AFileRemovedOrReplacedWhileRunningIsWrittenAnew)
{
    test::TempFolder dir{"quvdiag-history"};
    const auto path = dir.path() / "history.csv";
    HistoryFile f(path, nullptr);
    f.start(10);
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(f.write(eventNo(i)));
    fs::remove(path);
    ASSERT_TRUE(f.write(eventNo(4)));
    EXPECT_EQ(fileText(path), std::string(kCsvHeader) + "\r\n" + csvLine(eventNo(4)));
    ASSERT_TRUE(f.write(eventNo(5)));
    EXPECT_EQ(parseCsv(fileText(path)), (std::vector{eventNo(4), eventNo(5)}));

    // An editor's copy put in its place: what it holds is kept, the next event follows it.
    dir.write("edited.csv", std::string(kCsvHeader) + "\r\n" + csvLine(eventNo(1)));
    fs::rename(dir.path() / "edited.csv", path);
    ASSERT_TRUE(f.write(eventNo(6)));
    EXPECT_EQ(parseCsv(fileText(path)), (std::vector{eventNo(1), eventNo(6)}));
}

// What stands in the history file's place and is no regular file is refused, with the reason,
// and never followed, opened for writing or replaced: a symbolic link (to a file or to nothing),
// a FIFO (which would stop the display in open), a device. At start and while running.
TEST(HistoryFile, ALinkAFifoOrADeviceInItsPlaceIsRefusedAndLeftAlone)
{
    test::TempFolder dir{"quvdiag-history"};
    const fs::path target = dir.write("precious.txt", "not to be overwritten\n");
    struct Case {
        const char* name;
        std::function<fs::path()> plant;  // the history file's path, with something in its place
        const char* why;                  // what the report says
    };
    const Case cases[] = {
        {"a link to a file", [&] {
             fs::create_symlink(target, dir.path() / "a.csv");
             return dir.path() / "a.csv";
         }, "is a symbolic link"},
        {"a link to nothing", [&] {
             fs::create_symlink(dir.path() / "made-by-a-follower.csv", dir.path() / "b.csv");
             return dir.path() / "b.csv";
         }, "is a symbolic link"},
        {"a FIFO", [&] {
             EXPECT_EQ(::mkfifo((dir.path() / "c.csv").c_str(), 0600), 0);
             return dir.path() / "c.csv";
         }, "is not a regular file (a FIFO)"},
        {"a device", [] { return fs::path("/dev/null"); }, "is not a regular file (a device)"},
        {"a folder", [&] {
             fs::create_directory(dir.path() / "d.csv");
             return dir.path() / "d.csv";
         }, "is not a regular file (a folder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.plant();
        const auto before = fs::symlink_status(path).type();
        std::vector<std::string> reports;
        HistoryFile f(path, [&](const std::string& why) { reports.push_back(why); });
        EXPECT_TRUE(test::returnsPromptly([&] {
            EXPECT_TRUE(f.start(10).empty());
            EXPECT_FALSE(f.write(eventNo(1)));
        }, path));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(path.string()), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(c.why), std::string::npos) << reports[0];
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "left where it was";
    }
    EXPECT_EQ(fileText(target), "not to be overwritten\n");
    EXPECT_FALSE(fs::exists(dir.path() / "made-by-a-follower.csv"));

    // Planted while the display runs: the next event is refused, the link stays as it is.
    const fs::path path = dir.path() / "running.csv";
    std::vector<std::string> reports;
    HistoryFile f(path, [&](const std::string& why) { reports.push_back(why); });
    f.start(10);
    ASSERT_TRUE(f.write(eventNo(1)));
    fs::remove(path);
    fs::create_symlink(target, path);
    EXPECT_FALSE(f.write(eventNo(2)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("is a symbolic link"), std::string::npos) << reports[0];
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fileText(target), "not to be overwritten\n");
}

// Links planted at the names of temporary files beside the history file (the fixed name an
// earlier writer used, a name of the pattern of the replacement's own) are neither followed nor
// removed: every rewrite makes a file of its own under a name no one had.
TEST(HistoryFile, LinksAtTemporaryNamesAreLeftAlone)
{
    test::TempFolder dir{"quvdiag-history"};
    const fs::path target = dir.write("precious.txt", "not to be overwritten\n");
    const fs::path path = dir.path() / "history.csv";
    const std::vector<fs::path> planted = {dir.path() / "history.csv.tmp", dir.path() / ".history.csv.tmp",
                                           dir.path() / ".history.csv.tmp1", dir.path() / ".history.csv.tmp000042"};
    for (const fs::path& link : planted) fs::create_symlink(target, link);
    dir.write("history.csv", std::string(kCsvHeader) + "\r\n" + csvLine(eventNo(0)));
    int reports = 0;
    HistoryFile f(path, [&](const std::string&) { ++reports; });
    ASSERT_EQ(f.start(10).size(), 1u);
    for (int i = 1; i <= 40; ++i) ASSERT_TRUE(f.write(eventNo(i)));  // three rewrites at the bound
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(parseCsv(fileText(path)).back(), eventNo(40));
    for (const fs::path& link : planted) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), target) << link;
    }
    EXPECT_EQ(fileText(target), "not to be overwritten\n");
    std::size_t names = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++names;
    }
    EXPECT_EQ(names, planted.size() + 2) << "the history file and the target, no temporary file left";
}

}  // namespace
}  // namespace quv::history
