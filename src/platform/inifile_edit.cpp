// The writes of a profile edit applied to a file's text in one pass (ProfileText).
//
// The rule of one write finds the first section of the name and the first key of the name in
// it, by what its lines read as. So the index holds what the lines read as: an added line is
// indexed by the name a reader finds in it after it went through the codec, not by the name
// asked for; a section or key that the codec cannot hold is then not found again, and a second
// write of it adds it again, as one write after the other would.
#include <optional>
#include <vector>

#include "platform/inifile_lines_p.h"
#include "platform/inifile_p.h"
#include "support/text.h"

namespace quv::platform::detail {

namespace {

// A line of the file, or one a write added.
struct Line {
    std::string_view text;   // the file's line
    std::string_view eol;
    std::size_t equals = 0;  // an entry's '=' in text
    std::optional<std::string> value;  // a new value after the '=', in the file's codec
};

// A line a write added: "key=value" in the file's codec, ending in the file's line break.
struct AddedEntry {
    std::string keyAndEquals;
    std::string value;
};

// Where a key's line is: a line of the file, or an added one.
struct KeyLine {
    bool added = false;
    std::size_t index = 0;
};

struct Section {
    bool added = false;
    std::string header;          // an added section's header line, "[name]"
    std::string name;            // the folded name that finds it; empty when no name does
    std::size_t anchor = 0;      // a file's section: the line after which added keys go
    std::vector<std::size_t> entries;  // the keys added to it, in order (AddedEntry)
};

}  // namespace

struct ProfileText::Private {
    Private(std::string_view bytes, const Codec& c) : file(bytes), codec(c), eol(lineBreakOf(bytes)) {}

    std::string_view file;
    const Codec& codec;
    // Added lines never come before the file's first line break, so it stays the first.
    std::string_view eol;
    std::vector<Line> lines;
    std::vector<Section> sections;             // the file's, then the added ones
    std::vector<std::size_t> anchoredSection;  // per line: the section anchored there, or npos
    std::vector<AddedEntry> added;
    NameIndex<std::size_t> sectionOf;  // folded name -> the first section
    NameIndex<KeyLine> keys;           // indexKey -> the first key line
    bool edited = false;

    void index();
    const KeyLine* find(std::string_view section, std::string_view key) const
    {
        IndexProbe probe;
        return keys.find(probe.of(section, key));
    }
    // The section a write to name goes into: the first of that name, or a new one at the end.
    std::size_t sectionFor(std::string_view name);
};

void ProfileText::Private::index()
{
    constexpr std::size_t none = std::string::npos;
    // The section whose keys are indexed; none before the first section and in a second
    // section of a name, which no write reaches.
    std::size_t current = none;
    std::string name;
    forEachLine(file, [&](const RawLine& raw) {
        const std::size_t i = lines.size();
        lines.push_back({raw.text, raw.eol, raw.text.find('='), std::nullopt});
        const ParsedLine p = parseLine(i == 0 ? withoutMark(raw.text) : raw.text, codec);
        if (p.kind == ParsedLine::Section) {
            name.clear();
            appendFolded(name, p.name);
            current = none;
            if (sectionOf.tryEmplace(name, sections.size()).second) {
                current = sections.size();
                Section s;
                s.name = name;
                s.anchor = i;
                sections.push_back(std::move(s));
            }
            return;
        }
        if (current == none) return;
        // A new key goes after the last non-blank line of its section (the header at the least).
        if (!trimBlanks(raw.text).empty()) sections[current].anchor = i;
        if (p.kind == ParsedLine::Entry) {
            std::string key;
            indexKey(key, name, p.name);
            keys.tryEmplace(std::move(key), KeyLine{false, i});
        }
    });
    anchoredSection.assign(lines.size(), none);
    for (std::size_t s = 0; s < sections.size(); ++s) anchoredSection[sections[s].anchor] = s;
}

std::size_t ProfileText::Private::sectionFor(std::string_view name)
{
    IndexProbe probe;
    if (const std::size_t* found = sectionOf.find(probe.of(name))) return *found;
    Section s;
    s.added = true;
    s.header = "[" + codec.fromUtf8(name) + "]";
    // Found again by what its header reads as.
    const ParsedLine p = parseLine(s.header, codec);
    if (p.kind == ParsedLine::Section) {
        std::string folded;
        appendFolded(folded, p.name);
        if (sectionOf.tryEmplace(folded, sections.size()).second) s.name = std::move(folded);
    }
    sections.push_back(std::move(s));
    return sections.size() - 1;
}

ProfileText::ProfileText(std::string_view fileBytes, const Codec& codec) : d(std::make_unique<Private>(fileBytes, codec))
{
    d->index();
}

ProfileText::~ProfileText() = default;

bool ProfileText::has(std::string_view section, std::string_view key) const { return d->find(section, key) != nullptr; }

bool ProfileText::edited() const noexcept { return d->edited; }

void ProfileText::set(std::string_view section, std::string_view key, std::string_view value)
{
    d->edited = true;
    std::string encoded = d->codec.fromUtf8(value);
    if (const KeyLine* line = d->find(section, key)) {
        if (line->added) d->added[line->index].value = std::move(encoded);
        else d->lines[line->index].value = std::move(encoded);
        return;
    }
    const std::size_t s = d->sectionFor(section);
    AddedEntry entry{d->codec.fromUtf8(key) + "=", std::move(encoded)};
    const ParsedLine p = parseLine(entry.keyAndEquals, d->codec);
    d->sections[s].entries.push_back(d->added.size());
    d->added.push_back(std::move(entry));
    // Found again by what the line reads as, in a section that a name finds.
    if (d->sections[s].name.empty() || p.kind != ParsedLine::Entry) return;
    std::string name;
    indexKey(name, d->sections[s].name, p.name);
    d->keys.tryEmplace(std::move(name), KeyLine{true, d->added.size() - 1});
}

std::string ProfileText::text() const
{
    std::string out;
    std::size_t extra = 0;
    for (const AddedEntry& e : d->added) extra += e.keyAndEquals.size() + e.value.size() + 2;
    out.reserve(d->file.size() + extra + 16 * d->sections.size());
    const auto addEntries = [&](const Section& s) {
        for (const std::size_t e : s.entries)
            out.append(d->added[e].keyAndEquals).append(d->added[e].value).append(d->eol);
    };
    for (std::size_t i = 0; i < d->lines.size(); ++i) {
        const Line& line = d->lines[i];
        if (line.value) out.append(line.text.substr(0, line.equals + 1)).append(*line.value);
        else out.append(line.text);
        out.append(line.eol);
        const std::size_t s = d->anchoredSection[i];
        if (s == std::string::npos || d->sections[s].entries.empty()) continue;
        if (line.eol.empty()) out.append(d->eol);
        // In a file whose first line break is a lone CR, a key added before an empty line that
        // ends in LF ends in CR LF: the two make one line break, and that empty line is gone
        // for the next write, whose key then meets the line after it. So each key added here
        // takes the next such empty line into its own line break.
        const auto& entries = d->sections[s].entries;
        std::size_t k = 0;
        if (d->eol == "\r")
            for (; k < entries.size() && i + 1 < d->lines.size() && d->lines[i + 1].text.empty() &&
                   d->lines[i + 1].eol == "\n";
                 ++k) {
                const AddedEntry& e = d->added[entries[k]];
                out.append(e.keyAndEquals).append(e.value).append("\r\n");
                ++i;
            }
        for (; k < entries.size(); ++k) {
            const AddedEntry& e = d->added[entries[k]];
            out.append(e.keyAndEquals).append(e.value).append(d->eol);
        }
    }
    for (const Section& s : d->sections) {
        if (!s.added) continue;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append(d->eol);
        out.append(s.header).append(d->eol);
        addEntries(s);
    }
    return out;
}

}  // namespace quv::platform::detail
