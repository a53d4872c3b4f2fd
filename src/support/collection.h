#pragma once
// A 1-based ordered container with optional unique text keys, in the order of adding.
// Keys compare without regard to ASCII letter case. Reading a missing item or key, or adding a
// duplicate key, throws Failure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/failure.h"
#include "support/text.h"

namespace quv {

template <class T>
class Collection {
public:
    Collection() = default;
    Collection(std::initializer_list<T> items)
    {
        for (const auto& i : items) Add(i);
    }

    int32_t Count() const noexcept { return static_cast<int32_t>(entries_.size()); }
    bool empty() const noexcept { return entries_.empty(); }
    // Room for n items, so that adding that many allocates once.
    void reserve(std::size_t n) { entries_.reserve(n); }

    // Appends item; a non-empty key must not be present yet (failure 457).
    void Add(T item, std::string_view key = {})
    {
        if (!key.empty() && indexOf(key) != 0) throw Failure(errDuplicateKey);
        entries_.push_back({key.empty() ? std::nullopt : std::optional<std::string>(std::string(key)), std::move(item)});
    }

    T& Item(int32_t index) { return entries_.at(checked(index)).value; }
    const T& Item(int32_t index) const { return entries_.at(checked(index)).value; }
    T& Item(std::string_view key) { return entries_[keyed(key)].value; }
    const T& Item(std::string_view key) const { return entries_[keyed(key)].value; }
    T& operator()(int32_t index) { return Item(index); }
    const T& operator()(int32_t index) const { return Item(index); }

    bool Exists(std::string_view key) const { return indexOf(key) != 0; }
    // The key of item index, or nullopt when it was added without one.
    const std::optional<std::string>& KeyOf(int32_t index) const { return entries_.at(checked(index)).key; }

    void Remove(int32_t index) { entries_.erase(entries_.begin() + checked(index)); }
    void Remove(std::string_view key) { entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(keyed(key))); }
    void Clear() noexcept { entries_.clear(); }

    // Iteration yields entries: .key and .value, in order.
    struct Entry {
        std::optional<std::string> key;
        T value;
    };
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    typename std::vector<Entry>::iterator begin() { return entries_.begin(); }
    typename std::vector<Entry>::iterator end() { return entries_.end(); }

private:
    std::size_t checked(int32_t index) const
    {
        if (index < 1 || index > Count()) throw Failure(errSubscript);
        return static_cast<std::size_t>(index - 1);
    }
    // 1-based position of key, 0 when absent.
    int32_t indexOf(std::string_view key) const
    {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key && equalsIgnoreCase(*entries_[i].key, key)) return static_cast<int32_t>(i + 1);
        return 0;
    }
    std::size_t keyed(std::string_view key) const
    {
        const int32_t i = indexOf(key);
        if (i == 0) throw Failure(errInvalidCall);
        return static_cast<std::size_t>(i - 1);
    }

    std::vector<Entry> entries_;
};

}  // namespace quv
