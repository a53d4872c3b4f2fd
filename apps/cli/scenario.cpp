#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "diagnosis/simulationfile.h"
#include "platform/textfile.h"
#include "support/failure.h"
#include "support/text.h"

namespace quv::cli {

namespace {

// These sizes fix each position in the flat list. With two nodes the header is at 0 to 3, the
// nodes at 4 to 9 and 10 to 15, and the trailer at 16 to 21.
constexpr int32_t kHeaderValues = 4;
constexpr int32_t kNodeValues = 6;
constexpr int32_t kTrailerValues = 6;
constexpr int32_t kTimedOut = 255;
// Some four months: longer schedules are typing errors.
constexpr double kLongestSchedule = 1e7;

// The line passed in is the first of a continued step, so the message points to where the step
// begins.
[[noreturn]] void bad(std::size_t line, const std::string& what)
{
    throw Failure(errInvalidCall, "scenario line " + std::to_string(line) + ": " + what);
}

// The first words of s, as many as most (enough for every check a line needs: one more than its
// longest form, which tells a longer line).
std::vector<std::string_view> words(std::string_view s, std::size_t most)
{
    std::vector<std::string_view> w;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    std::size_t i = 0;
    while (w.size() < most) {
        while (i < s.size() && blank(s[i])) ++i;
        if (i >= s.size()) break;
        const std::size_t start = i;
        while (i < s.size() && !blank(s[i])) ++i;
        w.push_back(s.substr(start, i - start));
    }
    return w;
}

// A whole number, decimal or 0x hexadecimal.
bool number(std::string_view text, int32_t& out)
{
    int base = 10;
    // A bare "0x" is too short for this branch and is refused as a decimal, because the x is left
    // over.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // Overflow is reported through ec, and trailing characters through p. On "12x" the result is
    // false although out already holds 12, so callers must not use out after a false.
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && p == text.data() + text.size();
}

// The numbers of a list separated by commas and blanks, appended to v.
template <class Values>
void numberList(std::string_view text, std::size_t line, Values& v)
{
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        const std::string_view t = trimBlanks(text.substr(start, i - start));
        if (t.empty()) continue;
        int32_t n = 0;
        if (!number(t, n)) bad(line, "'" + std::string(t) + "' is no number");
        v.push_back(n);
    }
}

const std::map<std::string, NodeField>& fieldNames()
{
    static const std::map<std::string, NodeField> names = {
        {"no", NodeField::No}, {"a1", NodeField::A1}, {"a2", NodeField::A2},
        {"b1", NodeField::B1}, {"b2", NodeField::B2}, {"type", NodeField::Type},
    };
    return names;
}

std::string fieldName(NodeField f)
{
    // Searches the parser's own table backwards, so a field is written under the name that
    // parseScenario accepts.
    for (const auto& [name, field] : fieldNames())
        if (field == f) return name;
    return "no";
}

// Appends values from to to (as far as v reaches), separated by commas.
void appendJoined(std::string& out, std::span<const int32_t> v, std::size_t from, std::size_t to)
{
    char digits[16];
    for (std::size_t i = from; i < to && i < v.size(); ++i) {
        if (i > from) out += ',';
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v[i]);
        out.append(digits, end);
    }
}

// The lines of values of an image of nodes nodes and size values, each as the range of values it
// holds: the header, one line per node, the trailer, the rest (the header's line also when it is
// empty). An image's text is written straight from them, never held as lines apart.
template <class Line>
void forEachValueLine(int32_t nodes, std::size_t size, Line&& line)
{
    const std::size_t header = kHeaderValues;
    const std::size_t trailerStart = header + static_cast<std::size_t>(std::max(nodes, 0)) * kNodeValues;
    line(std::size_t{0}, header);
    for (std::size_t p = header; p < trailerStart && p < size; p += kNodeValues) line(p, p + kNodeValues);
    if (trailerStart < size) line(trailerStart, trailerStart + kTrailerValues);
    if (trailerStart + kTrailerValues < size) line(trailerStart + kTrailerValues, size);
}

std::string seconds(double t)
{
    char buf[32];
    // Three decimals match the milliseconds to which the parser rounds. 1.5 becomes "1.500" and
    // then "1.5"; 10 becomes "10.000", then "10.", then "10", as the point keeps the zeros before
    // it from being stripped.
    std::snprintf(buf, sizeof buf, "%.3f", t);
    std::string s = buf;
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::size_t nodeValue(const ScenarioImage& image, int32_t node, NodeField field)
{
    if (node < 1 || node > image.nodes) throw Failure(errInvalidCall, "the image has no node " + std::to_string(node));
    // Nodes count from 1, and the numeric value of the field is its offset within the node, so the
    // order of NodeField is part of the layout. Node 2 with a field of value 3 is at 4 + 6 + 3 =
    // 13.
    const std::size_t p = kHeaderValues + static_cast<std::size_t>(node - 1) * kNodeValues + static_cast<std::size_t>(field);
    // The node count is stated apart from the values and may promise more of them than there are.
    if (p >= image.values.size()) throw Failure(errInvalidCall, "the image is too short for node " + std::to_string(node));
    return p;
}

void checkByte(int32_t v)
{
    if (v < 0 || v > 255) throw Failure(errInvalidCall, std::to_string(v) + " is no byte");
}

}  // namespace

std::string ScenarioImage::toSimulationText() const { return simulationText(title, nodes, values); }

std::string simulationText(const std::string& title, int32_t nodes, std::span<const int32_t> values)
{
    // The title is the file's first field: quoted when it holds a comma, which would end it.
    std::string t = title.empty() ? std::string("Scenario image") : title;
    t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
    if (t.find(',') != std::string::npos) t = '"' + t + '"';
    std::string s = t + "\r\n";
    s += "Nodes=" + std::to_string(nodes) + "\r\n";
    // Room for the whole text at once: an image of many values is not copied while it grows.
    std::size_t size = s.size();
    char digits[16];
    for (const int32_t v : values) size += static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits) + 1;
    forEachValueLine(nodes, values.size(), [&](std::size_t, std::size_t) { size += 2; });
    s.reserve(size);
    forEachValueLine(nodes, values.size(), [&](std::size_t from, std::size_t to) {
        appendJoined(s, values, from, to);
        s += "\r\n";
    });
    return s;
}

// Relies on the steps being in ascending time, as parseScenario delivers them.
double Scenario::duration() const { return steps.empty() ? 0 : steps.back().at; }

std::span<const ScenarioChange> Scenario::changesOf(const ScenarioStep& step) const
{
    return std::span<const ScenarioChange>(changes.data(), changes.size()).subspan(step.first, step.count);
}

std::span<const int32_t> Scenario::valuesOf(const ScenarioChange& change) const
{
    return std::span<const int32_t>(values.data(), values.size()).subspan(change.first, change.count);
}

ScenarioImage Scenario::imageOf(const ScenarioChange& change) const
{
    const std::span<const int32_t> v = valuesOf(change);
    return ScenarioImage{{}, change.node, {v.begin(), v.end()}};
}

void Scenario::add(double at, ScenarioChange change, std::span<const int32_t> changeValues)
{
    change.first = static_cast<uint32_t>(values.size());
    change.count = static_cast<uint32_t>(changeValues.size());
    values.append(changeValues.data(), changeValues.size());
    place(at, change);
}

void Scenario::place(double at, const ScenarioChange& change)
{
    if (!steps.empty() && at < steps.back().at) throw Failure(errInvalidCall, "times must not go back");
    if (steps.empty() || steps.back().at != at) steps.push_back({at, static_cast<uint32_t>(changes.size()), 0});
    changes.push_back(change);
    ++steps.back().count;
}

void Scenario::addImage(double at, const ScenarioImage& image)
{
    ScenarioChange c;
    c.kind = ScenarioChange::Kind::Image;
    c.node = image.nodes;
    add(at, c, image.values);
}

namespace {

// Reads a scenario a line at a time, so that its text need not be held whole: only the line (a
// step's list may go on over many) being read, and not even that for an image's values, which
// are read as their lines come.
class ScenarioParser {
public:
    // One line of the text, without its "\n".
    void line(std::string_view raw)
    {
        ++lineNo_;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (imageGoesOn_) {
            // Each line of a list that goes on ends in a comma, so no number reaches over a line
            // end: the line's numbers are read as they stand. A blank line goes on with it.
            numberList(raw, first_, s_.values);
            const std::string_view rest = trimBlanks(raw);
            if (!rest.empty() && !rest.ends_with(",")) finishImage();
            return;
        }
        if (continuing_) {
            // The next line is appended in place, after the blanks that end this one are dropped:
            // rebuilding the line for every continuation made a long list cost the square of its
            // length.
            pending_ += raw;
            pending_.erase(pending_.find_last_not_of(" \t") + 1);  // the comma at the least stays
            if (!pending_.ends_with(",")) finishLine();
            return;
        }
        first_ = lineNo_;
        const std::string_view head = trimBlanks(raw);
        const bool remarkOrTitle = head.starts_with('#') || head.starts_with(';') || head == "title" || head.starts_with("title ");
        // A step's line ending in a comma goes on in the next one (long value lists).
        if (!remarkOrTitle && head.ends_with(",")) {
            // An image whose node count stands whole on this line reads its values as they come;
            // any other line is read once it is whole.
            if (const std::vector<std::string_view> w = words(head, 5); w.size() >= 5 && w[0] == "at" && w[2] == "image") {
                take(head, true);
                return;
            }
            pending_.assign(head);
            continuing_ = true;
            return;
        }
        take(head);
    }

    // The text has ended, perhaps within a line that was to go on.
    Scenario finish()
    {
        if (imageGoesOn_) finishImage();
        if (continuing_) finishLine();
        return std::move(s_);
    }

private:
    void finishLine()
    {
        continuing_ = false;
        take(trimBlanks(pending_));
        pending_.clear();
        pending_.shrink_to_fit();
    }

    void finishImage()
    {
        imageGoesOn_ = false;
        image_.count = static_cast<uint32_t>(s_.values.size() - image_.first);
        s_.place(imageAt_, image_);
    }

    // goesOn: line is the first of an image's values that go on in the next lines.
    void take(std::string_view line, bool goesOn = false)
    {
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        const std::size_t first = first_;
        if (line.starts_with("title ") || line == "title") {
            // One line of text: control characters would end or change it when written back.
            std::string title(trimBlanks(line.substr(5)));
            std::erase_if(title, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
            s_.title = std::string(trimBlanks(title));
            return;
        }
        // Enough words for the longest change (a bit of a node byte) and one more.
        const std::vector<std::string_view> w = words(line, 9);
        if (w.size() < 3 || w[0] != "at") bad(first, "expected 'title TEXT' or 'at SECONDS CHANGE'");
        double at = 0;
        {
            const auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), at);
            if (ec != std::errc() || p != w[1].data() + w[1].size() || !(at >= 0) || !(at <= kLongestSchedule))
                bad(first, "'" + std::string(w[1]) + "' is no time in seconds from 0 to " + std::to_string(int64_t(kLongestSchedule)));
            // The schedule runs in milliseconds.
            at = std::round(at * 1000) / 1000;
        }
        if (!s_.steps.empty() && at < s_.steps.back().at) bad(first, "times must not go back");
        ScenarioChange c;
        values_.clear();
        const std::string_view what = w[2];
        if (what == "image") {
            if (w.size() < 4) bad(first, "image needs a node count and values");
            c.kind = ScenarioChange::Kind::Image;
            if (!number(w[3], c.node) || c.node < 0) bad(first, "'" + std::string(w[3]) + "' is no node count");
            const std::size_t valuesAt = line.find(w[3], line.find("image") + 5) + w[3].size();
            // The values go straight to the scenario's.
            c.first = static_cast<uint32_t>(s_.values.size());
            numberList(line.substr(valuesAt), first, s_.values);
            if (goesOn) {
                image_ = c;
                imageAt_ = at;
                imageGoesOn_ = true;
                return;
            }
            c.count = static_cast<uint32_t>(s_.values.size() - c.first);
            s_.place(at, c);
            return;
        } else if (what == "node") {
            if (w.size() < 5) bad(first, "node needs a number and a change");
            c.node = 0;
            if (!number(w[3], c.node) || c.node < 1) bad(first, "'" + std::string(w[3]) + "' is no node number");
            if (w[4] == "timeout" && w.size() == 5) {
                c.kind = ScenarioChange::Kind::Timeout;
            } else if (w[4] == "restore" && w.size() == 5) {
                c.kind = ScenarioChange::Kind::Restore;
            } else {
                const auto f = fieldNames().find(toLowerAscii(w[4]));
                if (f == fieldNames().end())
                    bad(first, "'" + std::string(w[4]) + "' is no node field (no, a1, a2, b1, b2, type)");
                c.field = f->second;
                if (w.size() == 6) {
                    c.kind = ScenarioChange::Kind::Byte;
                    if (!number(w[5], c.value) || c.value < 0 || c.value > 255) bad(first, "'" + std::string(w[5]) + "' is no byte");
                } else if (w.size() == 8 && w[5] == "bit" && (w[7] == "on" || w[7] == "off")) {
                    c.kind = ScenarioChange::Kind::Bit;
                    if (!number(w[6], c.value) || c.value < 0 || c.value > 7) bad(first, "'" + std::string(w[6]) + "' is no bit 0..7");
                    c.on = w[7] == "on";
                } else {
                    bad(first, "expected 'node K FIELD VALUE' or 'node K FIELD bit B on|off'");
                }
            }
        } else if (what == "errprot" || what == "header") {
            c.kind = what == "errprot" ? ScenarioChange::Kind::ErrProt : ScenarioChange::Kind::Header;
            const std::size_t valuesAt = line.find(what) + what.size();
            numberList(line.substr(valuesAt), first, values_);
            const std::size_t most = what == "errprot" ? kTrailerValues : kHeaderValues;
            if (values_.empty() || values_.size() > most)
                bad(first, std::string(what) + " takes 1 to " + std::to_string(most) + " bytes");
            for (const int32_t b : values_)
                if (b < 0 || b > 255) bad(first, std::to_string(b) + " is no byte");
        } else if (what == "end" && w.size() == 3) {
            c.kind = ScenarioChange::Kind::End;
        } else {
            bad(first, "unknown change '" + std::string(what) + "'");
        }
        s_.add(at, c, values_);
    }

    Scenario s_;
    std::size_t lineNo_ = 0;
    std::size_t first_ = 0;    // the first line of the one being read
    bool continuing_ = false;  // pending_ is a line that goes on
    std::string pending_;
    std::vector<int32_t> values_;  // of a protocol or header being read
    bool imageGoesOn_ = false;     // image_'s values go on in the next lines
    ScenarioChange image_;
    double imageAt_ = 0;
};

}  // namespace

Scenario parseScenario(std::string_view text)
{
    ScenarioParser parser;
    // Lines end at "\n" (a "\r" before it is dropped with it); a text that ends in one has no
    // empty line after it.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        parser.line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parser.finish();
}

Scenario readScenarioFile(const std::string& path)
{
    ScenarioParser parser;
    platform::readTextFileLines(path, platform::limits::kScenario, [&](std::string_view line) { parser.line(line); });
    return parser.finish();
}

std::string formatScenario(const Scenario& s)
{
    std::string out = "# QuvDiag scenario (docs/scenarios.md)\n";
    if (!s.title.empty()) out += "title " + s.title + "\n";
    for (const ScenarioStep& step : s.steps) {
        const std::string at = "at " + seconds(step.at) + " ";
        for (const ScenarioChange& c : s.changesOf(step)) {
            switch (c.kind) {
            case ScenarioChange::Kind::Image: {
                out += at + "image " + std::to_string(c.node);
                const std::span<const int32_t> v = s.valuesOf(c);
                std::size_t lines = 0;
                forEachValueLine(c.node, v.size(), [&](std::size_t, std::size_t) { ++lines; });
                // A line of values goes on in the next with a comma; an empty one is left out.
                std::size_t i = 0;
                bool lastEmpty = false;
                forEachValueLine(c.node, v.size(), [&](std::size_t from, std::size_t to) {
                    lastEmpty = from >= std::min(to, v.size());
                    if (!lastEmpty) {
                        out += i == 0 ? " " : "  ";
                        appendJoined(out, v, from, to);
                        out += i + 1 < lines ? ",\n" : "\n";
                    }
                    ++i;
                });
                if (lastEmpty) out += "\n";
                break;
            }
            case ScenarioChange::Kind::Byte:
                out += at + "node " + std::to_string(c.node) + " " + fieldName(c.field) + " " + std::to_string(c.value) + "\n";
                break;
            case ScenarioChange::Kind::Bit:
                out += at + "node " + std::to_string(c.node) + " " + fieldName(c.field) + " bit " + std::to_string(c.value) +
                       (c.on ? " on\n" : " off\n");
                break;
            case ScenarioChange::Kind::Timeout: out += at + "node " + std::to_string(c.node) + " timeout\n"; break;
            case ScenarioChange::Kind::Restore: out += at + "node " + std::to_string(c.node) + " restore\n"; break;
            case ScenarioChange::Kind::ErrProt:
                out += at + "errprot ";
                appendJoined(out, s.valuesOf(c), 0, c.count);
                out += "\n";
                break;
            case ScenarioChange::Kind::Header:
                out += at + "header ";
                appendJoined(out, s.valuesOf(c), 0, c.count);
                out += "\n";
                break;
            case ScenarioChange::Kind::End: out += at + "end\n"; break;
            }
        }
    }
    return out;
}

void applyChange(ScenarioImage& image, const Scenario& scenario, const ScenarioChange& c)
{
    switch (c.kind) {
    case ScenarioChange::Kind::Image: {
        const std::span<const int32_t> v = scenario.valuesOf(c);
        image.nodes = c.node;
        image.values.assign(v.begin(), v.end());
        break;
    }
    case ScenarioChange::Kind::Byte:
        checkByte(c.value);
        image.values[nodeValue(image, c.node, c.field)] = c.value;
        break;
    case ScenarioChange::Kind::Bit: {
        int32_t& v = image.values[nodeValue(image, c.node, c.field)];
        checkByte(v);
        v = c.on ? (v | (1 << c.value)) : (v & ~(1 << c.value));
        break;
    }
    case ScenarioChange::Kind::Timeout: image.values[nodeValue(image, c.node, NodeField::No)] = kTimedOut; break;
    // The driver numbers its nodes from 0.
    case ScenarioChange::Kind::Restore: image.values[nodeValue(image, c.node, NodeField::No)] = c.node - 1; break;
    case ScenarioChange::Kind::ErrProt:
    case ScenarioChange::Kind::Header: {
        const std::span<const int32_t> bytes = scenario.valuesOf(c);
        const std::size_t start = c.kind == ScenarioChange::Kind::Header
                                      ? 0
                                      : kHeaderValues + static_cast<std::size_t>(std::max(image.nodes, 0)) * kNodeValues;
        const std::size_t count = c.kind == ScenarioChange::Kind::Header ? kHeaderValues : kTrailerValues;
        if (image.values.size() < start + count) image.values.resize(start + count, 0);
        for (std::size_t i = 0; i < count; ++i) image.values[start + i] = i < bytes.size() ? bytes[i] : 0;
        break;
    }
    case ScenarioChange::Kind::End: break;
    }
}

ScenarioImage parseSimulationText(const std::string& text)
{
    const std::vector<std::string> fields = splitSimulationFields(text);
    ScenarioImage image;
    // Missing fields are no error: an empty text gives a default image, and a title alone gives an
    // image with just that title.
    if (fields.empty()) return image;
    image.title = fields[0];
    if (fields.size() < 2) return image;
    image.nodes = simulationNodeCount(fields);
    // Field 0 is the title and field 1 the node count, so the flat value list starts at field 2.
    for (std::size_t i = 2; i < fields.size(); ++i) {
        int32_t v = 0;
        if (!number(fields[i], v)) throw Failure(errInvalidCall, "'" + fields[i] + "' in the simulation file is no whole number");
        image.values.push_back(v);
    }
    return image;
}

}  // namespace quv::cli
