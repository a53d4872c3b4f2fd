/*
 * Parses JSON text into two flat stores: values_, one entry per value in document order, and
 * chars_, the characters of all keys and strings end to end. The parser drives Builder, which
 * links each value to its container and siblings by index rather than by pointer, so growth of the
 * stores breaks no link. Lookups then walk those links.
 */
#include "mqtt/flatjson.h"

#include <nlohmann/json.hpp>

namespace quv::mqtt {

// Hears the parser's events and files each value after its siblings.
class FlatJson::Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Builder(FlatJson& doc) : doc_(doc) {}

    bool null() override { return add(Kind::Null); }
    bool boolean(bool b) override
    {
        // add() appends the value, so back() is the one to fill in.
        add(Kind::Boolean);
        doc_.values_.back().number.b = b;
        return true;
    }
    bool number_integer(number_integer_t n) override
    {
        add(Kind::Integer);
        doc_.values_.back().number.i = n;
        return true;
    }
    bool number_unsigned(number_unsigned_t n) override
    {
        add(Kind::Unsigned);
        doc_.values_.back().number.u = n;
        return true;
    }
    bool number_float(number_float_t d, const string_t&) override
    {
        add(Kind::Float);
        doc_.values_.back().number.d = d;
        return true;
    }
    bool string(string_t& s) override
    {
        add(Kind::String);
        Value& v = doc_.values_.back();
        // An offset, not a pointer, as chars_ may move when it grows.
        v.text = static_cast<uint32_t>(doc_.chars_.size());
        v.length = static_cast<uint32_t>(s.size());
        doc_.chars_ += s;
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Kind::Object); }
    bool start_array(std::size_t) override { return open(Kind::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override
    {
        // Held until the member's value arrives. A nested object may overwrite it, as add() has by
        // then copied it into that object's own entry.
        keyAt_ = static_cast<uint32_t>(doc_.chars_.size());
        keyLength_ = static_cast<uint32_t>(k.size());
        doc_.chars_ += k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool add(Kind kind)
    {
        const auto index = static_cast<Index>(doc_.values_.size());
        Value v;
        v.kind = kind;
        if (!open_.empty()) {
            // This reference holds only until the push_back below, which may move the values, so
            // the parent is linked first, with the index the new value is about to get.
            Value& parent = doc_.values_[open_.back()];
            if (parent.kind == Kind::Object) {
                v.key = keyAt_;
                v.keyLength = keyLength_;
            }
            // For [7,8] the array is value 0: 7 becomes its first (1), then 8 becomes the next of
            // value 1, and the array ends with last 2 and count 2.
            if (parent.last == kNone) parent.first = index;
            else doc_.values_[parent.last].next = index;
            parent.last = index;
            ++parent.count;
        }
        doc_.values_.push_back(v);
        return true;
    }
    bool open(Kind kind)
    {
        // Added before it is pushed on open_, so that it is filed under its own parent and not
        // under itself.
        add(kind);
        open_.push_back(static_cast<Index>(doc_.values_.size() - 1));
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    FlatJson& doc_;
    std::vector<Index> open_;
    uint32_t keyAt_ = 0, keyLength_ = 0;
};

bool FlatJson::read(std::string_view text)
{
    // Indexes from an earlier read end here. When the parse fails, the values filed up to that
    // point stay in the stores.
    values_.clear();
    chars_.clear();
    // About one value for every eight characters of a state.
    values_.reserve(text.size() / 8);
    chars_.reserve(text.size() / 2);
    Builder builder(*this);
    return nlohmann::json::sax_parse(text.begin(), text.end(), &builder) && !values_.empty();
}

FlatJson::Index FlatJson::member(Index object, std::string_view name) const noexcept
{
    // Runs to the end instead of stopping at a match, so the last of duplicate keys wins:
    // {"a":1,"a":2} gives the 2. Without a match the result is kNone.
    Index found = kNone;
    for (Index m = first(object); m != kNone; m = next(m))
        if (text(values_[m].key, values_[m].keyLength) == name) found = m;
    return found;
}

std::string FlatJson::integerText(Index v) const
{
    // The parser reports non-negative integers as unsigned, so values above the int64_t range,
    // such as 18446744073709551615, keep their digits.
    return kind(v) == Kind::Unsigned ? std::to_string(unsignedInteger(v)) : std::to_string(integer(v));
}

}  // namespace quv::mqtt
