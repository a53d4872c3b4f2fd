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

// The history file of a running display: read back at start, then appended to event by event.
class HistoryFile {
public:
    // failed hears the first write (or start) that fails, once; the display goes on without
    // the file.
    HistoryFile(std::filesystem::path path, std::function<void(const std::string& why)> failed);

    // The newest events of the file (at most newest; none when it does not exist), and the file
    // rewritten to hold just those, so that it never grows beyond the ring and what came since.
    std::vector<HistoryEvent> start(std::size_t newest);
    // Appends one event; false once the file has failed.
    bool write(const HistoryEvent& e);

    const std::filesystem::path& path() const noexcept { return path_; }
    bool failed() const noexcept { return failed_; }

private:
    void fail(const std::string& why);

    std::filesystem::path path_;
    std::function<void(const std::string&)> onFailure_;
    bool failed_ = false;
};

}  // namespace quv::history
