#pragma once
// A list of handlers called synchronously, in the order they connected. A handler may connect or
// disconnect handlers (itself included) while the signal is being emitted: a handler
// disconnected during an emission is not called any more, one connected during it is called from
// the next emission on.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Qt's keyword "emit" is a macro that expands to nothing; a program that includes this header
// with Qt's keywords on (signals:, slots:, emit) would lose the name of the signal's call.
#pragma push_macro("emit")
#undef emit

namespace quv::form {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint64_t;

    Signal() = default;
    // A copied element gets no handlers: whoever listens to the source did not ask for the copy.
    Signal(const Signal&) : Signal() {}
    Signal& operator=(const Signal&) = delete;

    Id connect(Handler h)
    {
        auto slot = std::make_shared<Slot>(Slot{++lastId_, std::move(h), true});
        slots_.push_back(slot);
        return slot->id;
    }

    void disconnect(Id id)
    {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->connected = false;
                slots_.erase(it);
                return;
            }
        }
    }

    bool empty() const noexcept { return slots_.empty(); }

    void emit(Args... args) const
    {
        if (slots_.empty()) return;
        const auto snapshot = slots_;
        for (const auto& s : snapshot)
            if (s->connected) s->handler(args...);
    }

private:
    struct Slot {
        Id id;
        Handler handler;
        bool connected;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    Id lastId_ = 0;
};

}  // namespace quv::form

#pragma pop_macro("emit")
