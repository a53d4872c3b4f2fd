#pragma once
// The history as a CSV file a spreadsheet opens: a header line, then one event a line, fields
// quoted as RFC 4180 asks (a field with a comma, a quote or a line break is enclosed in quotes,
// its quotes doubled), lines ending in CR LF, times in ISO 8601 (UTC, milliseconds).
//
//   time,node,input,old,new,state,input_no,first_out
//   2026-12-26T09:12:03.250Z,4,Door channel B,0,1,1,7,1
//
// first_out came last, later than the others: lines of files written before it (seven fields)
// are read as events without the flag.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/historyevent.h"

namespace quv::history {

inline constexpr std::string_view kCsvHeader = "time,node,input,old,new,state,input_no,first_out";

std::string isoTime(std::chrono::system_clock::time_point t);
std::optional<std::chrono::system_clock::time_point> parseIsoTime(std::string_view text);

// A field as RFC 4180 asks: enclosed in double quotes, its double quotes doubled, when it holds
// a comma, a double quote or a line break; as it is otherwise.
std::string csvField(std::string_view field);

// One line of the file, with its CR LF.
std::string csvLine(const HistoryEvent& e);
// The events of a file's text, oldest first; the header and lines that are no event (a torn
// last line, say) are skipped.
std::vector<HistoryEvent> parseCsv(std::string_view text);

// The history file of a running display: read back at start, then appended to event by event,
// and bounded while it runs. It holds the newest events of the ring's size (newest, given to
// start) and what came since, up to newest + 10 %; the event that would take it past that
// writes the file anew with the newest events instead, so it never holds more.
//
// Every rewrite (at start, at the bound, when the file was removed or replaced meanwhile) puts a
// new file in place of the old one (platform::replaceFileKeepingOpen: an exclusive temporary
// file beside it, flushed, renamed), and the events are appended to that file. A history file
// that is a symbolic link, a FIFO, a device or a folder is refused, never followed or opened for
// writing: the failure says why.
class HistoryFile {
public:
    // failed hears the first write (or start) that fails, once; the display goes on without
    // the file.
    HistoryFile(std::filesystem::path path, std::function<void(const std::string& why)> failed);

    // The newest events of the file (at most newest; none when it does not exist), and the file
    // rewritten to hold just those. Before start, the bound is that of the default ring.
    std::vector<HistoryEvent> start(std::size_t newest);
    // Appends one event; false once the file has failed.
    bool write(const HistoryEvent& e);

    // The most events the file holds with a ring of newest: newest + 10 %.
    static std::size_t limitFor(std::size_t newest) noexcept { return newest + newest / 10; }

    const std::filesystem::path& path() const noexcept { return path_; }
    bool failed() const noexcept { return failed_; }

private:
    void fail(const std::string& why);

    std::filesystem::path path_;
    std::function<void(const std::string&)> onFailure_;
    bool failed_ = false;
};

}  // namespace quv::history
