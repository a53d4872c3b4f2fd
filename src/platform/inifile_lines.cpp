#include "platform/inifile_lines_p.h"

#include "support/text.h"

namespace quv::platform::detail {

std::string_view lineBreakOf(std::string_view bytes) noexcept
{
    const auto brk = bytes.find_first_of("\r\n");
    if (brk == std::string_view::npos || bytes[brk] == '\n') return "\n";
    return (brk + 1 < bytes.size() && bytes[brk + 1] == '\n') ? std::string_view("\r\n") : std::string_view("\r");
}

std::string_view withoutMark(std::string_view firstLine) noexcept
{
    if (firstLine.starts_with("\xEF\xBB\xBF")) firstLine.remove_prefix(3);
    return firstLine;
}

ParsedLine parseLine(std::string_view raw, const Codec& codec)
{
    ParsedLine p;
    const std::string_view t = trimBlanks(raw);
    if (t.empty()) {
        p.kind = ParsedLine::Blank;
    } else if (t.front() == ';') {
        p.kind = ParsedLine::Ignored;
    } else if (t.front() == '[') {
        // The name runs to the last ']' of the line; a header without one is no header.
        const auto close = t.rfind(']');
        if (close != std::string_view::npos) {
            p.kind = ParsedLine::Section;
            p.name = codec.toUtf8(trimBlanks(t.substr(1, close - 1)));
        }
    } else if (const auto eq = raw.find('='); eq != std::string_view::npos) {
        p.kind = ParsedLine::Entry;
        p.name = codec.toUtf8(trimBlanks(raw.substr(0, eq)));
        p.equals = eq;
    }
    return p;
}

void appendFolded(std::string& out, std::string_view name)
{
    const std::size_t at = out.size();
    out.resize(at + name.size());
    char* to = out.data() + at;
    for (const char c : name) *to++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

namespace {

char* folded(char* to, std::string_view name)
{
    for (const char c : name) *to++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return to;
}

}  // namespace

std::string_view IndexProbe::of(std::string_view name)
{
    if (name.size() > sizeof buffer_) {
        spill_.clear();
        appendFolded(spill_, name);
        return spill_;
    }
    return {buffer_, static_cast<std::size_t>(folded(buffer_, name) - buffer_)};
}

std::string_view IndexProbe::of(std::string_view section, std::string_view key)
{
    if (section.size() + key.size() + 1 > sizeof buffer_) {
        indexKey(spill_, section, key);
        return spill_;
    }
    char* end = folded(buffer_, section);
    *end++ = '\n';
    end = folded(end, key);
    return {buffer_, static_cast<std::size_t>(end - buffer_)};
}

void indexKey(std::string& out, std::string_view section, std::string_view key)
{
    out.clear();
    appendFolded(out, section);
    out.push_back('\n');
    appendFolded(out, key);
}

}  // namespace quv::platform::detail
