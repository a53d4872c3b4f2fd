#pragma once
// The line grammar of INI files, shared by the engine's reader and its writer so that both
// see the same sections and keys in a file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// An index by folded names, built once per file (and grown by an edit's writes), then read
// often: open addressing in a power of two of slots, so a look-up costs a hash, no division, and
// a comparison; the first of a name is kept. Found with keys that need not be strings
// (IndexProbe). A value's address holds until the next insertion.
template <class T>
class NameIndex {
public:
    const T* find(std::string_view key) const noexcept
    {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        const uint64_t h = hashOf(key);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const uint32_t slot = slots_[i];
            if (slot == 0) return nullptr;
            const Entry& e = entries_[slot - 1];
            if (e.hash == h && e.key == key) return &e.value;
        }
    }
    T* find(std::string_view key) noexcept { return const_cast<T*>(static_cast<const NameIndex&>(*this).find(key)); }

    // Adds key with value unless the index holds key already: the value held, and whether it
    // was added.
    std::pair<T*, bool> tryEmplace(std::string key, T value)
    {
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        const uint64_t h = hashOf(key);
        std::size_t i = h & mask;
        for (; slots_[i] != 0; i = (i + 1) & mask) {
            Entry& e = entries_[slots_[i] - 1];
            if (e.hash == h && e.key == key) return {&e.value, false};
        }
        entries_.push_back({std::move(key), h, std::move(value)});
        slots_[i] = static_cast<uint32_t>(entries_.size());
        return {&entries_.back().value, true};
    }

private:
    struct Entry {
        std::string key;
        uint64_t hash;
        T value;
    };

    // The keys are short names: eight bytes at a time, each word mixed in by a multiplication,
    // the low bits (the slot) mixed with the high ones at the end.
    static uint64_t hashOf(std::string_view key) noexcept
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
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 33);
    }

    void grow()
    {
        slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t n = 0; n < entries_.size(); ++n) {
            std::size_t i = entries_[n].hash & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = static_cast<uint32_t>(n + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // 0 empty, else the entry's number from 1
};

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
