#pragma once
// A JSON text read in one pass into one array of values, for readers that look at every value
// once: no node is allocated on its own, so a state of 32 nodes costs the parser's scan and a
// few growing arrays instead of a thousand allocations (a watcher reads a thousand such states a
// second). Members and elements are linked in their order; a member named twice counts with its
// last value, as a document does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quv::mqtt {

class FlatJson {
public:
    enum class Kind : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;

    // Reads text; false when it is no JSON (malformed, no UTF-8 in a string, text after the
    // value). The values are then undefined.
    bool read(std::string_view text);

    Index root() const noexcept { return values_.empty() ? kNone : 0; }
    Kind kind(Index v) const noexcept { return values_[v].kind; }
    bool isInteger(Index v) const noexcept { return kind(v) == Kind::Integer || kind(v) == Kind::Unsigned; }
    bool boolean(Index v) const noexcept { return values_[v].number.b; }
    // An integer; an unsigned one above the signed range wraps (look at unsignedInteger first).
    int64_t integer(Index v) const noexcept
    {
        return kind(v) == Kind::Unsigned ? static_cast<int64_t>(values_[v].number.u) : values_[v].number.i;
    }
    uint64_t unsignedInteger(Index v) const noexcept { return values_[v].number.u; }
    std::string_view string(Index v) const noexcept { return text(values_[v].text, values_[v].length); }
    // Elements of an array, members of an object.
    std::size_t size(Index v) const noexcept { return values_[v].count; }
    Index first(Index v) const noexcept { return values_[v].first; }
    Index next(Index v) const noexcept { return values_[v].next; }
    // A member of an object by its name (its last value), kNone without it.
    Index member(Index object, std::string_view name) const noexcept;
    // An integer as the document writes it, for messages.
    std::string integerText(Index v) const;

private:
    struct Value {
        Kind kind = Kind::Null;
        union {
            bool b;
            int64_t i;
            uint64_t u;
            double d;
        } number{};
        uint32_t text = 0, length = 0;        // a string's text in chars_
        uint32_t key = 0, keyLength = 0;      // a member's name in chars_
        Index first = kNone, last = kNone;    // a container's elements or members
        Index next = kNone;                   // the element or member after this one
        uint32_t count = 0;
    };
    class Builder;
    std::string_view text(uint32_t at, uint32_t length) const noexcept { return std::string_view(chars_).substr(at, length); }

    std::vector<Value> values_;
    std::string chars_;
};

}  // namespace quv::mqtt
