#pragma once
// The change history: after every changed read, the differences to the image before it, as
// events, in a ring of the newest N. It is kept beside the model and fed by whoever polls (the
// operator program, quvdiag-cli record); an unchanged read never reaches it, so a quiet cell
// costs nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/signal.h"
#include "history/circuitimage.h"
#include "history/historyevent.h"

namespace quv::history {

inline constexpr std::size_t kDefaultCapacity = 10000;

// The drops of one input in the events kept: how often it went not ready, and how long the
// shortest and the longest of the drops that ended again lasted.
struct DropStats {
    int32_t drops = 0;
    std::optional<std::chrono::milliseconds> shortest;
    std::optional<std::chrono::milliseconds> longest;
};

// What one change of the ring did: events appended at its end (newest), events dropped from its
// front (oldest) to make room, or the whole ring put together anew (events adopted from a file,
// which go before the ones kept).
struct HistoryChange {
    std::size_t appended = 0;
    std::size_t dropped = 0;
    bool replaced = false;
};

class ChangeHistory;

// A listener of a history, connected while this lives. It may outlive the history it listens to
// (a panel destroyed after the window's members): it then disconnects nothing.
class HistoryListening {
public:
    HistoryListening() = default;
    ~HistoryListening() { disconnect(); }
    HistoryListening(HistoryListening&& other) noexcept : signal_(std::move(other.signal_)), id_(other.id_) {}
    HistoryListening& operator=(HistoryListening&& other) noexcept
    {
        if (this != &other) {
            disconnect();
            signal_ = std::move(other.signal_);
            id_ = other.id_;
        }
        return *this;
    }
    HistoryListening(const HistoryListening&) = delete;
    HistoryListening& operator=(const HistoryListening&) = delete;

    void disconnect()
    {
        if (const auto s = signal_.lock()) s->disconnect(id_);
        signal_.reset();
    }

private:
    friend class ChangeHistory;
    using Signal = form::Signal<const HistoryChange&>;
    HistoryListening(std::weak_ptr<Signal> signal, Signal::Id id) : signal_(std::move(signal)), id_(id) {}
    std::weak_ptr<Signal> signal_;
    Signal::Id id_ = 0;
};

class ChangeHistory {
public:
    // capacity: how many events are kept (at least 1).
    explicit ChangeHistory(std::size_t capacity = kDefaultCapacity);

    // The names of inputs 1 to 12 and the texts of the circuit's inputs, as events carry them.
    void setInputNames(std::vector<std::string> names, std::string protocolText, std::string liveText);

    // Compares the image of a changed read with the one before and keeps every difference:
    // each input that changed, a display state that changed without one, a changed protocol
    // code. The first image after a start (or a change of the node count) only sets the
    // baseline. The events of the nodes in firstOut (those the read made first-out) carry the
    // flag. Returns the number of events added.
    std::size_t addRead(const CircuitImage& image, const std::vector<int16_t>& firstOut);
    // The same without a first-out: no event carries the flag.
    std::size_t addRead(const CircuitImage& image);
    // Forgets the baseline: the next read is compared with nothing (a new start of the display).
    void restart() noexcept { previous_.reset(); }
    // The picture became live or stopped being live.
    void addLive(bool live, std::chrono::system_clock::time_point at);
    // Takes events kept elsewhere (a history file read back at start), oldest first; the ring
    // keeps the newest.
    void adopt(std::vector<HistoryEvent> events);

    // Oldest first.
    const std::deque<HistoryEvent>& events() const noexcept { return events_; }
    std::size_t capacity() const noexcept { return capacity_; }
    // How many events were ever taken (adopted ones too): the newest event is number
    // added() - 1, the oldest kept number added() - events().size(), so that a view over the
    // ring tells what is new and what was dropped since it last looked.
    uint64_t added() const noexcept { return added_; }
    // Hears every event as it is added (to write it to a file, say).
    std::function<void(const HistoryEvent&)> onEvent;
    // Told once after each read, liveness change or adoption that changed the ring, with what it
    // did. Listening changes nothing of the history, so a view holding it read-only may listen.
    [[nodiscard]] HistoryListening listen(std::function<void(const HistoryChange&)> listener) const;

    // The drops of one input of one node over the events kept.
    DropStats dropStats(int16_t node, int16_t input) const;

private:
    void add(HistoryEvent e);
    // Tells the listeners what the adds since the last tell did.
    void tell();

    std::size_t capacity_;
    std::deque<HistoryEvent> events_;
    uint64_t added_ = 0;
    HistoryChange pending_;
    const std::shared_ptr<HistoryListening::Signal> changed_ = std::make_shared<HistoryListening::Signal>();
    std::optional<CircuitImage> previous_;
    std::vector<std::string> inputNames_;
    std::string protocolText_ = "error protocol";
    std::string liveText_ = "live";
};

}  // namespace quv::history
