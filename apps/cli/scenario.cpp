/*
 * Turns scenario text into timed changes and back, and applies such changes to a driver image held
 * as a flat list of values. parseScenario groups the changes into steps by time, formatScenario
 * writes them in a form it reads again, and applyChange alters one image in place.
 * toSimulationText and parseSimulationText carry that image to and from the text of the simulation
 * file. They share one layout: header, nodes, trailer, then whatever values are left. Input that
 * is refused throws a Failure with errInvalidCall.
 */
#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "diagnosis/simulationfile.h"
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

std::vector<std::string> words(std::string_view s)
{
    std::vector<std::string> w;
    std::istringstream in{std::string(s)};
    for (std::string x; in >> x;) w.push_back(x);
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

std::vector<int32_t> numberList(std::string_view text, std::size_t line)
{
    std::vector<int32_t> v;
    std::string item;
    const auto flush = [&] {
        const std::string t = std::string(trimBlanks(item));
        item.clear();
        // Empty items are dropped, so commas and blanks mix freely and a trailing comma adds
        // nothing: "1, 2,,3" gives 1, 2 and 3.
        if (t.empty()) return;
        int32_t n = 0;
        if (!number(t, n)) bad(line, "'" + t + "' is no number");
        v.push_back(n);
    };
    for (const char c : text) {
        if (c == ',' || c == ' ' || c == '\t') flush();
        else item += c;
    }
    // The last item has no separator after it, so it is still waiting here.
    flush();
    return v;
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

// The range is cut at the end of the list, so an image shorter than its layout gives a shorter or
// empty text.
std::string joined(const std::vector<int32_t>& v, std::size_t from, std::size_t to)
{
    std::string s;
    for (std::size_t i = from; i < to && i < v.size(); ++i) {
        if (!s.empty()) s += ',';
        s += std::to_string(v[i]);
    }
    return s;
}

// The value lines of an image: the header, one line per node, the trailer, the rest.
std::vector<std::string> valueLines(const ScenarioImage& image)
{
    std::vector<std::string> lines;
    const std::size_t header = kHeaderValues;
    // A negative node count is taken as 0, which puts the trailer right after the header; two
    // nodes put it at 4 + 2 * 6 = 16.
    const std::size_t trailerStart = header + static_cast<std::size_t>(std::max(image.nodes, 0)) * kNodeValues;
    // Added even when there are no values, so the result has at least one line, which may be
    // empty.
    lines.push_back(joined(image.values, 0, header));
    for (std::size_t p = header; p < trailerStart && p < image.values.size(); p += kNodeValues)
        lines.push_back(joined(image.values, p, p + kNodeValues));
    if (trailerStart < image.values.size()) lines.push_back(joined(image.values, trailerStart, trailerStart + kTrailerValues));
    if (trailerStart + kTrailerValues < image.values.size())
        lines.push_back(joined(image.values, trailerStart + kTrailerValues, image.values.size()));
    return lines;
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

std::string ScenarioImage::toSimulationText() const
{
    // The title is the file's first field: quoted when it holds a comma, which would end it.
    std::string t = title.empty() ? std::string("Scenario image") : title;
    // Quotes inside the title go first, so that the pair added below is the only one and encloses
    // the whole title.
    t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
    if (t.find(',') != std::string::npos) t = '"' + t + '"';
    std::string s = t + "\r\n";
    s += "Nodes=" + std::to_string(nodes) + "\r\n";
    for (const std::string& l : valueLines(*this)) s += l + "\r\n";
    return s;
}

// Relies on the steps being in ascending time, as parseScenario delivers them.
double Scenario::duration() const { return steps.empty() ? 0 : steps.back().at; }

Scenario parseScenario(const std::string& text)
{
    Scenario s;
    // Collects changes of equal time in one step and hands the steps out in ascending order. Equal
    // keys are found by exact comparison, which works because times are rounded to milliseconds
    // first.
    std::map<double, ScenarioStep> byTime;
    std::istringstream in(text);
    std::string raw;
    std::size_t lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::size_t first = lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string_view head = trimBlanks(raw);
        // Remarks and titles may end in a comma as plain text, so they must not swallow the next
        // line.
        const bool remarkOrTitle = head.starts_with('#') || head.starts_with(';') || head == "title" || head.starts_with("title ");
        // A step's line ending in a comma goes on in the next one (long value lists). The next
        // line is appended in place, after the blanks that end this one are dropped: rebuilding
        // the line for every continuation made a long list cost the square of its length.
        std::string more;
        // Blanks after the comma would hide it from the ends_with test below.
        if (!remarkOrTitle) raw = std::string(trimBlanks(raw));
        while (!remarkOrTitle && raw.ends_with(",")) {
            // A comma at the end of the text is accepted: the step is read with what it has so
            // far.
            if (!std::getline(in, more)) break;
            ++lineNo;
            if (!more.empty() && more.back() == '\r') more.pop_back();
            raw += more;
            raw.erase(raw.find_last_not_of(" \t") + 1);  // the comma at the least stays
        }
        const std::string line(trimBlanks(raw));
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.starts_with("title ") || line == "title") {
            // One line of text: control characters would end or change it when written back.
            std::string title(trimBlanks(std::string_view(line).substr(5)));
            std::erase_if(title, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
            s.title = std::string(trimBlanks(title));
            continue;
        }
        const std::vector<std::string> w = words(line);
        if (w.size() < 3 || w[0] != "at") bad(first, "expected 'title TEXT' or 'at SECONDS CHANGE'");
        double at = 0;
        {
            const auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), at);
            // from_chars also reads "nan" and "inf"; the negated comparisons refuse the first and
            // the upper bound the second.
            if (ec != std::errc() || p != w[1].data() + w[1].size() || !(at >= 0) || !(at <= kLongestSchedule))
                bad(first, "'" + w[1] + "' is no time in seconds from 0 to " + std::to_string(int64_t(kLongestSchedule)));
            // The schedule runs in milliseconds.
            at = std::round(at * 1000) / 1000;
        }
        // Compared after rounding, and an equal time is allowed: 1.0004 after 1 becomes 1 and
        // joins the same step.
        if (!byTime.empty() && at < byTime.rbegin()->first) bad(first, "times must not go back");
        ScenarioChange c;
        const std::string& what = w[2];
        if (what == "image") {
            if (w.size() < 4) bad(first, "image needs a node count and values");
            c.kind = ScenarioChange::Kind::Image;
            if (!number(w[3], c.image.nodes) || c.image.nodes < 0) bad(first, "'" + w[3] + "' is no node count");
            // The search starts behind the word "image", so the count is not mistaken for the same
            // digits in the time, as in "at 2 image 2".
            const std::size_t valuesAt = line.find(w[3], line.find("image") + 5) + w[3].size();
            c.image.values = numberList(std::string_view(line).substr(valuesAt), first);
        } else if (what == "node") {
            if (w.size() < 5) bad(first, "node needs a number and a change");
            c.node = 0;
            // Only the lower bound can be checked here, as the image is not known yet; nodeValue
            // checks the upper one when the change is applied.
            if (!number(w[3], c.node) || c.node < 1) bad(first, "'" + w[3] + "' is no node number");
            if (w[4] == "timeout" && w.size() == 5) {
                c.kind = ScenarioChange::Kind::Timeout;
            } else if (w[4] == "restore" && w.size() == 5) {
                c.kind = ScenarioChange::Kind::Restore;
            } else {
                // Field names are accepted in either case, while "timeout", "restore", "bit", "on"
                // and "off" must be in lower case.
                const auto f = fieldNames().find(toLowerAscii(w[4]));
                if (f == fieldNames().end()) bad(first, "'" + w[4] + "' is no node field (no, a1, a2, b1, b2, type)");
                c.field = f->second;
                if (w.size() == 6) {
                    c.kind = ScenarioChange::Kind::Byte;
                    if (!number(w[5], c.value) || c.value < 0 || c.value > 255) bad(first, "'" + w[5] + "' is no byte");
                } else if (w.size() == 8 && w[5] == "bit" && (w[7] == "on" || w[7] == "off")) {
                    // For this kind, value holds the bit's number and on its new state, not a
                    // whole byte.
                    c.kind = ScenarioChange::Kind::Bit;
                    if (!number(w[6], c.value) || c.value < 0 || c.value > 7) bad(first, "'" + w[6] + "' is no bit 0..7");
                    c.on = w[7] == "on";
                } else {
                    bad(first, "expected 'node K FIELD VALUE' or 'node K FIELD bit B on|off'");
                }
            }
        } else if (what == "errprot" || what == "header") {
            c.kind = what == "errprot" ? ScenarioChange::Kind::ErrProt : ScenarioChange::Kind::Header;
            const std::size_t valuesAt = line.find(what) + what.size();
            c.bytes = numberList(std::string_view(line).substr(valuesAt), first);
            const std::size_t most = what == "errprot" ? kTrailerValues : kHeaderValues;
            // A shorter list is allowed; applyChange sets the bytes that are not given to 0.
            if (c.bytes.empty() || c.bytes.size() > most) bad(first, what + " takes 1 to " + std::to_string(most) + " bytes");
            for (const int32_t b : c.bytes)
                if (b < 0 || b > 255) bad(first, std::to_string(b) + " is no byte");
        } else if (what == "end" && w.size() == 3) {
            c.kind = ScenarioChange::Kind::End;
        } else {
            bad(first, "unknown change '" + what + "'");
        }
        // Makes the step at the first change of this time and finds it again for later ones, so
        // changes within a step keep the order of the text.
        ScenarioStep& step = byTime[at];
        step.at = at;
        step.changes.push_back(std::move(c));
    }
    for (auto& [t, step] : byTime) s.steps.push_back(std::move(step));
    return s;
}

std::string formatScenario(const Scenario& s)
{
    std::string out = "# QuvDiag scenario (docs/scenarios.md)\n";
    if (!s.title.empty()) out += "title " + s.title + "\n";
    for (const ScenarioStep& step : s.steps) {
        const std::string at = "at " + seconds(step.at) + " ";
        for (const ScenarioChange& c : step.changes) {
            switch (c.kind) {
            case ScenarioChange::Kind::Image: {
                out += at + "image " + std::to_string(c.image.nodes);
                const std::vector<std::string> lines = valueLines(c.image);
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (lines[i].empty()) continue;
                    // Each line but the last ends in a comma, which is what makes parseScenario
                    // read the next line as part of the same step.
                    out += (i == 0 ? " " : "  ") + lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
                }
                // Without values the loop writes nothing, not even the line end, so it is added
                // here after the node count.
                if (lines.empty() || lines.back().empty()) out += "\n";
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
            case ScenarioChange::Kind::ErrProt: out += at + "errprot " + joined(c.bytes, 0, c.bytes.size()) + "\n"; break;
            case ScenarioChange::Kind::Header: out += at + "header " + joined(c.bytes, 0, c.bytes.size()) + "\n"; break;
            case ScenarioChange::Kind::End: out += at + "end\n"; break;
            }
        }
    }
    return out;
}

// Works on the image as earlier changes left it, so changes must be applied in the order of the
// scenario.
void applyChange(ScenarioImage& image, const ScenarioChange& c)
{
    switch (c.kind) {
    case ScenarioChange::Kind::Image: {
        const std::string title = image.title;
        image = c.image;
        // parseScenario gives its images no title, so the one already in use is carried over.
        if (image.title.empty()) image.title = title;
        break;
    }
    case ScenarioChange::Kind::Byte:
        // Tested before the value is stored, so a refused one leaves the image as it was.
        checkByte(c.value);
        image.values[nodeValue(image, c.node, c.field)] = c.value;
        break;
    case ScenarioChange::Kind::Bit: {
        int32_t& v = image.values[nodeValue(image, c.node, c.field)];
        // The parser does not limit the values of an image to bytes, so the stored value is tested
        // before one of its bits is changed.
        checkByte(v);
        // Bit 2 has the mask 4: switched on it turns 1 into 5, switched off it turns 5 into 1, and
        // repeating either changes nothing.
        v = c.on ? (v | (1 << c.value)) : (v & ~(1 << c.value));
        break;
    }
    // Only the No field is overwritten; the node's other values stay, so a later restore brings
    // the node back with them.
    case ScenarioChange::Kind::Timeout: image.values[nodeValue(image, c.node, NodeField::No)] = kTimedOut; break;
    // The driver numbers its nodes from 0.
    case ScenarioChange::Kind::Restore: image.values[nodeValue(image, c.node, NodeField::No)] = c.node - 1; break;
    case ScenarioChange::Kind::ErrProt:
    case ScenarioChange::Kind::Header: {
        const std::size_t start = c.kind == ScenarioChange::Kind::Header
                                      ? 0
                                      : kHeaderValues + static_cast<std::size_t>(std::max(image.nodes, 0)) * kNodeValues;
        const std::size_t count = c.kind == ScenarioChange::Kind::Header ? kHeaderValues : kTrailerValues;
        // An image that is too short is filled up with zeros: with two nodes and only a header, an
        // errprot change extends it from 4 to 22 values.
        if (image.values.size() < start + count) image.values.resize(start + count, 0);
        // The whole block is replaced, not just the bytes given: "errprot 5" writes 5 followed by
        // five zeros.
        for (std::size_t i = 0; i < count; ++i) image.values[start + i] = i < c.bytes.size() ? c.bytes[i] : 0;
        break;
    }
    // Leaves the image alone, but its step still counts in duration(), so it can prolong a
    // scenario past its last real change.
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
