// The history CSV reader on arbitrary text, as a history file may hold it after a crash, an
// editor or anyone who can write its folder: it never fails; every event it yields is written
// back and read again as the same event; a history file started on the text gives its newest
// events and holds just those, and the events written after them stay within the file's bound.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "history/historycsv.h"

namespace {

using namespace quv;
using namespace quv::history;

std::string fileOf(const std::vector<HistoryEvent>& events)
{
    std::string text(kCsvHeader);
    text += "\r\n";
    for (const auto& e : events) text += csvLine(e);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzzInput(data, size);
    const std::vector<HistoryEvent> events = parseCsv(text);
    // An event takes 35 bytes at least: its time of 24 characters, six commas, five numbers.
    FUZZ_CHECK(events.size() * 35 <= size);
    for (const auto& e : events) {
        const std::string line = csvLine(e);
        FUZZ_CHECK_MSG(line.ends_with("\r\n"), line);
        const auto back = parseCsv(line);
        FUZZ_CHECK_MSG(back.size() == 1 && back[0] == e, line);
        const std::string time = isoTime(e.at);
        FUZZ_CHECK_MSG(parseIsoTime(time) == e.at, time);
    }

    // A history file of a ring of newest events, started on the text, then written to.
    static const std::filesystem::path file = fuzz::scratchDir() / "history.csv";
    fuzz::writeBytes(file, text);
    const std::size_t newest = 1 + size % 8;
    std::string why;
    HistoryFile history(file, [&](const std::string& w) { why = w; });
    const std::vector<HistoryEvent> kept = history.start(newest);
    FUZZ_CHECK_MSG(why.empty(), why);
    const std::vector<HistoryEvent> expected(events.end() - static_cast<std::ptrdiff_t>(std::min(newest, events.size())),
                                             events.end());
    FUZZ_CHECK(kept == expected);
    FUZZ_CHECK(fuzz::readBytes(file) == fileOf(kept));
    const HistoryEvent next = kept.empty() ? HistoryEvent{} : kept.back();
    for (std::size_t i = 0; i < newest + 2; ++i) FUZZ_CHECK(history.write(next));
    const auto held = parseCsv(fuzz::readBytes(file));
    FUZZ_CHECK(held.size() <= HistoryFile::limitFor(newest));
    FUZZ_CHECK(held.size() >= newest);
    FUZZ_CHECK(held.back() == next);
    return 0;
}
