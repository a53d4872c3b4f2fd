#pragma once
// A control array: widgets of one kind and name, told apart by index. Element 0 is placed at
// design time and stays; further members are loaded at run time as copies of element 0 (the
// template): same container, same properties, invisible. Loading an index that is loaded fails
// with 360, reaching or unloading one that is not with 340, unloading a designed one with 362.
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <type_traits>

#include "form/form.h"
#include "form/formfailures.h"
#include "form/signal.h"

// Qt's keyword "emit" would expand to nothing here (form/signal.h).
#pragma push_macro("emit")
#undef emit

namespace quv::form {

template <class T>
class ControlArray {
public:
    // Makes a new member from the template. The default copies it; kinds whose members must
    // start in their initial state (custom elements) pass their own.
    using Factory = std::function<std::unique_ptr<T>(const T& element0)>;

    explicit ControlArray(std::unique_ptr<T> element0, Factory factory = {})
        : factory_(factory ? std::move(factory) : copyFactory())
    {
        element0->setIndex(0);
        members_.emplace(int16_t{0}, Member{std::move(element0), true});
    }
    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;
    ~ControlArray()
    {
        // Run-time members go first, the way they came: after the template. Each is announced
        // to its form while it is whole.
        while (!members_.empty()) {
            const auto last = std::prev(members_.end());
            announce(*last->second.element);
            members_.erase(last);
        }
    }

    T& operator()(int16_t i) { return item(i); }
    const T& operator()(int16_t i) const { return item(i); }
    T& item(int16_t i) { return *member(i).element; }
    const T& item(int16_t i) const { return *const_cast<ControlArray*>(this)->member(i).element; }
    T& element0() { return item(0); }

    bool Exists(int16_t i) const { return members_.contains(i); }
    // Count of members, the template included.
    int32_t Count() const noexcept { return static_cast<int32_t>(members_.size()); }
    int16_t UBound() const noexcept { return std::prev(members_.end())->first; }

    T& Load(int16_t i) { return add(i, false); }
    // Places a further member at design time (it may be visible and cannot be unloaded).
    T& addDesigned(int16_t i) { return add(i, true); }

    void Unload(int16_t i)
    {
        auto& m = member(i);
        if (m.designed) fail(errCantUnloadDesigned);
        unloading.emit(i);
        announce(*m.element);
        members_.erase(i);
    }

    // Fired after member i was loaded, and before member i is unloaded (then the form's
    // elementRemoving follows, still before the member goes).
    Signal<int16_t> loaded;
    Signal<int16_t> unloading;

    // Iterates the members in index order, yielding T&.
    template <class Map, class V>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = V;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;
        explicit Iter(typename Map::const_iterator it) : it_(it) {}
        V& operator*() const { return *it_->second.element; }
        V* operator->() const { return it_->second.element.get(); }
        Iter& operator++() { ++it_; return *this; }
        Iter operator++(int) { Iter t = *this; ++it_; return t; }
        bool operator==(const Iter& o) const { return it_ == o.it_; }

    private:
        typename Map::const_iterator it_;
    };

private:
    struct Member {
        std::unique_ptr<T> element;
        bool designed;
    };
    using Map = std::map<int16_t, Member>;

public:
    using iterator = Iter<Map, T>;
    using const_iterator = Iter<Map, const T>;
    iterator begin() { return iterator(members_.cbegin()); }
    iterator end() { return iterator(members_.cend()); }
    const_iterator begin() const { return const_iterator(members_.cbegin()); }
    const_iterator end() const { return const_iterator(members_.cend()); }

private:
    static void announce(T& e) noexcept
    {
        try {
            if (Form* f = e.form()) f->announceRemoval(e);
        } catch (...) {
            // Removal goes on: a renderer's handler must not throw.
        }
    }

    static Factory copyFactory()
    {
        if constexpr (std::is_copy_constructible_v<T>) return [](const T& e) { return std::make_unique<T>(e); };
        else return {};
    }

    Member& member(int16_t i)
    {
        auto it = members_.find(i);
        if (it == members_.end()) fail(errElementMissing);
        return it->second;
    }

    T& add(int16_t i, bool designed)
    {
        if (i < 0) fail(errElementMissing);
        if (members_.contains(i)) fail(errAlreadyLoaded);
        // A kind that cannot be copied needs a factory to have members beyond the template.
        if (!factory_) fail(errInvalidCall);
        const T& tmpl = item(0);
        std::unique_ptr<T> e = factory_(tmpl);
        e->setIndex(i);
        e->setVisible(false);
        if (!e->parent() && tmpl.parent()) e->setParent(tmpl.parent());
        T& ref = *e;
        members_.emplace(i, Member{std::move(e), designed});
        loaded.emit(i);
        return ref;
    }

    Factory factory_;
    Map members_;
};

}  // namespace quv::form

#pragma pop_macro("emit")
