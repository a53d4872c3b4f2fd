#include "history/historycsv.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

namespace quv::history {

namespace {

// What start reads of a file at most: its tail, which holds far more than the ring.
constexpr std::uintmax_t kReadLimit = 64u << 20;

// The fields of one record starting at pos; pos moves past its line end. nullopt at the end.
std::optional<std::vector<std::string>> nextRecord(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size()) return std::nullopt;
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (inQuotes) {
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
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::string isoTime(std::chrono::system_clock::time_point t)
{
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
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char z = 0;
    const std::string t(text);
    if (t.size() != 24 || std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s, &ms, &z) != 8 ||
        z != 'Z')
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    // The clock counts nanoseconds in 64 bits (about 1678 to 2262): a day outside it is no time
    // it can hold, and converting it would overflow.
    using Time = std::chrono::system_clock::time_point;
    const sys_days day{date};
    if (day <= floor<days>(Time::min()) || day >= floor<days>(Time::max())) return std::nullopt;
    return day + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

std::string csvField(std::string_view field)
{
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

HistoryFile::HistoryFile(std::filesystem::path path, std::function<void(const std::string&)> failed)
    : path_(std::move(path)), onFailure_(std::move(failed))
{
}

void HistoryFile::fail(const std::string& why)
{
    if (failed_) return;
    failed_ = true;
    if (onFailure_) onFailure_(why);
}

std::vector<HistoryEvent> HistoryFile::start(std::size_t newest)
{
    std::vector<HistoryEvent> events;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path_, ec)) {
        std::ifstream in(path_, std::ios::binary);
        const auto size = std::filesystem::file_size(path_, ec);
        std::string text;
        if (in && !ec) {
            const std::uintmax_t from = size > kReadLimit ? size - kReadLimit : 0;
            in.seekg(static_cast<std::streamoff>(from));
            text.resize(static_cast<std::size_t>(size - from));
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            // A tail starts inside a line: that line is no event.
            if (from > 0) text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
        }
        events = parseCsv(text);
        if (events.size() > newest) events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(newest));
    } else if (std::filesystem::exists(path_, ec)) {
        fail(path_.string() + " is not a regular file");
        return events;
    }
    // Rewritten whole beside the file and put in its place, so that a failing start leaves the
    // old file as it was.
    const std::filesystem::path tmp = path_.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << kCsvHeader << "\r\n";
        for (const auto& e : events) out << csvLine(e);
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            fail("cannot write " + path_.string());
            return events;
        }
    }
    std::filesystem::rename(tmp, path_, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        fail("cannot write " + path_.string());
    }
    return events;
}

bool HistoryFile::write(const HistoryEvent& e)
{
    if (failed_) return false;
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out << csvLine(e);
    out.flush();
    if (!out) fail("cannot write " + path_.string());
    return !failed_;
}

}  // namespace quv::history
