#pragma once
// The line grammar of INI files, shared by the engine's reader and its writer so that both
// see the same sections and keys in a file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/codec.h"

// The inside of the platform layer: not part of the shared libraries' interface.
#pragma GCC visibility push(hidden)
namespace quv::platform::detail {

// One line of the file as it stands: its text without the line break, and the break itself
// ("\r\n", "\n", "\r" or, on the last line, nothing). A lone CR ends a line as the Windows
// profile functions take it: files saved by old editors end their lines so.
struct RawLine {
    std::string_view text;
    std::string_view eol;
};

// Calls line(const RawLine&) for every line of bytes, in order.
template <class Fn>
void forEachLine(std::string_view bytes, Fn&& line)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A loop of its own: find_first_of asks memchr for every character.
        std::size_t brk = pos;
        while (brk < bytes.size() && bytes[brk] != '\r' && bytes[brk] != '\n') ++brk;
        if (brk == bytes.size()) {
            line(RawLine{bytes.substr(pos), {}});
            break;
        }
        const std::size_t next =
            (bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n') ? brk + 2 : brk + 1;
        line(RawLine{bytes.substr(pos, brk - pos), bytes.substr(brk, next - brk)});
        pos = next;
    }
}

// The line break new lines get: the file's first one, "\n" for a file without any.
std::string_view lineBreakOf(std::string_view bytes) noexcept;

// Editors may start a UTF-8 file with a byte order mark; it must not hide the first header.
// Entries on that line precede every section, so no offset into it is needed.
std::string_view withoutMark(std::string_view firstLine) noexcept;

// What a line means to the reader. The codecs are all ASCII-compatible, so brackets, '=' and
// ';' are found in the bytes and only names and values need decoding.
struct ParsedLine {
    enum Kind { Blank, Ignored, Section, Entry } kind = Ignored;
    std::string name;        // section or key name, trimmed, decoded
    std::size_t equals = 0;  // Entry: offset of '=' in the raw text
};
ParsedLine parseLine(std::string_view raw, const Codec& codec);

// Names match without regard to the letter case of ASCII letters (support/text.h): an index
// finds a name by its letters upper-cased.
void appendFolded(std::string& out, std::string_view name);
// The key of section/key in an index: both names folded, a line break between them, which no
// name read from a line can hold.
void indexKey(std::string& out, std::string_view section, std::string_view key);

// An index by folded names, looked up with keys that need not be strings (IndexProbe).
struct IndexHash {
    using is_transparent = void;
    // The keys are short names: eight bytes at a time, each word mixed in by a multiplication.
    std::size_t operator()(std::string_view key) const noexcept
    {
        constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
        uint64_t h = key.size() * kMul;
        std::size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ w) * kMul;
            h ^= h >> 29;
        }
        uint64_t tail = 0;
        std::memcpy(&tail, key.data() + i, key.size() - i);
        h = (h ^ tail) * kMul;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};
template <class T>
using NameIndex = std::unordered_map<std::string, T, IndexHash, std::equal_to<>>;

// The index key of a name or of section/key for one look-up, built in a buffer of its own
// rather than on the heap: a configuration read looks up some hundred keys.
class IndexProbe {
public:
    std::string_view of(std::string_view name);
    std::string_view of(std::string_view section, std::string_view key);

private:
    char buffer_[160];
    std::string spill_;  // names too long for the buffer
};

}  // namespace quv::platform::detail
#pragma GCC visibility pop
