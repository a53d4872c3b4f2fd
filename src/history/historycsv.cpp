#include "history/historycsv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>

#include "history/changehistory.h"
#include "platform/filereplace.h"

namespace quv::history {

namespace {

// What start reads of a file at most: its tail, which holds far more than the ring.
constexpr std::uintmax_t kReadLimit = 64u << 20;

// The fields of one record starting at pos; pos moves past its line end. nullopt at the end.
std::optional<std::vector<std::string>> nextRecord(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size()) return std::nullopt;
    // A record starts with one empty field, so a blank line gives one field rather than none;
    // parseCsv drops it by its field count.
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (inQuotes) {
            // pos is already past c, so text[pos] is the character after the quote. Two quotes in
            // a row stand for one in the field; a single one ends the quoted part.
            if (c == '"' && pos < text.size() && text[pos] == '"') {
                fields.back() += '"';
                ++pos;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            // LF ends the record, and a CR outside quotes is dropped below, so lines ending in LF
            // alone are read as well. Inside quotes both are kept as part of the field.
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

template <class T>
bool number(const std::string& s, T& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole field must be the number: an empty field, "12a" and a value too large for T (40000
    // for an int16_t) are all refused.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::string isoTime(std::chrono::system_clock::time_point t)
{
    // Rounds down, also before 1970, where % gives a negative remainder. For -1 ms the corrected
    // remainder is 999, so seconds is (-1 - 999) / 1000 = -1 and the text ends in 59.999Z.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
    const auto seconds = static_cast<std::time_t>((ms - ((ms % 1000) + 1000) % 1000) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(((ms % 1000) + 1000) % 1000));
    return text;
}

std::optional<std::chrono::system_clock::time_point> parseIsoTime(std::string_view text)
{
    // Exactly the form isoTime writes, "YYYY-MM-DDTHH:MM:SS.mmmZ": digits where digits stand
    // (no sign, no blank), the separators where they stand.
    constexpr std::string_view kForm = "0000-00-00T00:00:00.000Z";
    if (text.size() != kForm.size()) return std::nullopt;
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2), s = field(17, 2),
              ms = field(20, 3);
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    // The clock counts nanoseconds in 64 bits (about 1678 to 2262): a time outside it is none it
    // can hold, and converting it would overflow. The day that counts is the time's own (a leap
    // second runs into the next), so that every time taken is written back as one taken again.
    using Time = std::chrono::system_clock::time_point;
    const auto at = sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
    const auto on = floor<days>(at);
    if (on <= floor<days>(Time::min()) || on >= floor<days>(Time::max())) return std::nullopt;
    return time_point_cast<Time::duration>(at);
}

std::string csvField(std::string_view field)
{
    // Quotes are added only where the field needs them: Door 1 stays as it is, while a"b,c becomes
    // "a""b,c".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string csvLine(const HistoryEvent& e)
{
    return isoTime(e.at) + "," + std::to_string(e.node) + "," + csvField(e.inputText) + "," + std::to_string(e.oldValue) +
           "," + std::to_string(e.newValue) + "," + std::to_string(e.state) + "," + std::to_string(e.input) + "," +
           (e.firstOut ? "1" : "0") + "\r\n";
}

std::vector<HistoryEvent> parseCsv(std::string_view text)
{
    std::vector<HistoryEvent> events;
    std::size_t pos = 0;
    while (auto fields = nextRecord(text, pos)) {
        // Seven fields: a line written before the first_out column.
        if (fields->size() != 7 && fields->size() != 8) continue;
        const auto& f = *fields;
        HistoryEvent e;
        const auto at = parseIsoTime(f[0]);
        int16_t firstOut = 0;
        if (!at || !number(f[1], e.node) || !number(f[3], e.oldValue) || !number(f[4], e.newValue) ||
            !number(f[5], e.state) || !number(f[6], e.input))
            continue;
        if (f.size() == 8 && (!number(f[7], firstOut) || firstOut < 0 || firstOut > 1)) continue;
        e.firstOut = firstOut == 1;
        e.at = *at;
        e.inputText = f[2];
        events.push_back(std::move(e));
    }
    return events;
}

namespace {

// What a HistoryFile knows of its file beside its name: the file it put in place last, open for
// appending, and how many events it holds.
struct OpenFile {
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::size_t newest = kDefaultCapacity;  // the events kept at a rewrite: the ring's size
    std::size_t held = 0;                   // the events the file holds
};

// HistoryFile's members are part of the core library's ABI (docs/abi.md), so the state of its
// open file travels with the failure callback it holds: the callable stored there is a Holder,
// which passes each failure on to the caller's callback.
struct Holder {
    std::function<void(const std::string&)> failed;
    std::shared_ptr<OpenFile> file;
    void operator()(const std::string& why) const
    {
        if (failed) failed(why);
    }
};

OpenFile* openFileOf(std::function<void(const std::string&)>& holder)
{
    Holder* h = holder.target<Holder>();
    return h ? h->file.get() : nullptr;
}

// Why what stands at path is no history file, or nothing when it may be one (a regular file).
std::string refusal(const std::filesystem::path& path, mode_t mode)
{
    if (S_ISLNK(mode)) return path.string() + " is a symbolic link; the history does not follow it";
    if (S_ISREG(mode)) return {};
    const char* kind = S_ISDIR(mode) ? "a folder" : S_ISFIFO(mode) ? "a FIFO" : S_ISSOCK(mode) ? "a socket" : "a device";
    return path.string() + " is not a regular file (" + kind + ")";
}

// The events of the file at path, at most its last kReadLimit bytes. False, with why, when what
// is there is no history file; a missing file has no events. status: what fstat told of the
// file read (st_nlink 0 when none was).
bool readBack(const std::filesystem::path& path, std::vector<HistoryEvent>& events, struct stat& status,
              std::string& why)
{
    events.clear();
    status = {};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // missing: the rewrite tells whether it can be made
    why = refusal(path, st.st_mode);
    if (!why.empty()) return false;
    // Opened without following a link or waiting for a writer: the name may have changed since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ELOOP ? refusal(path, S_IFLNK) : "cannot read " + path.string();
        return false;
    }
    std::string text;
    bool ok = ::fstat(fd, &status) == 0;
    if (ok && !S_ISREG(status.st_mode)) {
        why = refusal(path, status.st_mode);
        ok = false;
    }
    if (ok) {
        const auto size = static_cast<std::uintmax_t>(status.st_size);
        const std::uintmax_t from = size > kReadLimit ? size - kReadLimit : 0;
        text.resize(static_cast<std::size_t>(size - from));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(from + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        // A tail starts inside a line: that line is no event.
        if (from > 0) text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    }
    ::close(fd);
    if (!ok) return false;
    events = parseCsv(text);
    return true;
}

}  // namespace

HistoryFile::HistoryFile(std::filesystem::path path, std::function<void(const std::string&)> failed)
    : path_(std::move(path)), onFailure_(Holder{std::move(failed), std::make_shared<OpenFile>()})
{
}

void HistoryFile::fail(const std::string& why)
{
    // The flag is set before the callback runs, so a callback that asks failed() gets true and one
    // that writes again is not called a second time.
    if (failed_) return;
    failed_ = true;
    if (onFailure_) onFailure_(why);
}

namespace {

// Puts a file holding the newest events of events (header first) in place of the one at path,
// and keeps it open for the events to come. False, with why, when it cannot be written.
bool rewrite(const std::filesystem::path& path, OpenFile& f, std::vector<HistoryEvent>& events,
             const struct stat& read, std::string& why)
{
    if (events.size() > f.newest) events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(f.newest));
    std::string bytes(kCsvHeader);
    bytes += "\r\n";
    for (const auto& e : events) bytes += csvLine(e);
    const int fd = platform::replaceFileKeepingOpen(path, bytes, read.st_nlink > 0 ? &read : nullptr);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        why = "cannot write " + path.string();
        return false;
    }
    if (f.fd >= 0) ::close(f.fd);
    f.fd = fd;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.held = events.size();
    return true;
}

}  // namespace

std::vector<HistoryEvent> HistoryFile::start(std::size_t newest)
{
    std::vector<HistoryEvent> events;
    OpenFile* f = openFileOf(onFailure_);
    if (failed_ || !f) return events;
    f->newest = newest;
    struct stat read {};
    std::string why;
    // Rewritten whole beside the file and put in its place, so that a failing start leaves the
    // old file as it was.
    if (!readBack(path_, events, read, why) || !rewrite(path_, *f, events, read, why)) {
        fail(why);
        events.clear();
    }
    return events;
}

bool HistoryFile::write(const HistoryEvent& e)
{
    OpenFile* f = openFileOf(onFailure_);
    if (failed_ || !f) return false;
    // Appended to the file put in place last while it is still there and within its bound.
    struct stat st {};
    const bool there = ::lstat(path_.c_str(), &st) == 0;
    if (std::string why = there ? refusal(path_, st.st_mode) : std::string(); !why.empty()) {
        fail(why);
        return false;
    }
    if (there && f->fd >= 0 && st.st_dev == f->device && st.st_ino == f->inode && f->held < limitFor(f->newest)) {
        if (!platform::writeAllTo(f->fd, csvLine(e))) {
            fail("cannot write " + path_.string());
            return false;
        }
        ++f->held;
        return true;
    }
    // Otherwise the file is written anew: the newest events it holds and this one. That bounds
    // it, and a file removed or replaced meanwhile starts again with its header.
    std::vector<HistoryEvent> events;
    struct stat read {};
    std::string why;
    if (!readBack(path_, events, read, why)) {
        fail(why);
        return false;
    }
    events.push_back(e);
    if (!rewrite(path_, *f, events, read, why)) {
        fail(why);
        return false;
    }
    return true;
}

}  // namespace quv::history
