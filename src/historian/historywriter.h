#pragma once
// Writes what the intake makes into the store on a thread of its own, so that the intake never
// waits for the database: add() only appends under a lock. What waits is written in one
// transaction at most every batchEvery. A database that cannot be reached or written is told
// once, with its first cause, until it takes the writes again; meanwhile what waits is kept (up
// to pendingLimit events, the oldest dropped beyond them, told once) and the store is opened
// again with back-off. Old events are removed in the background, a slice at a time between the
// batches.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "historian/historystore.h"
#include "mqtt/connection.h"

namespace quv::historian {

struct WriterSetup {
    DatabaseUrl url;
    std::chrono::milliseconds batchEvery{200};
    std::size_t pendingLimit = 1'000'000;  // events waiting while the database is away
    int keepDays = 90;
    std::chrono::milliseconds removeEvery{std::chrono::minutes(10)};  // how often old events are looked for
    int64_t removeSlice = 10'000;  // events removed in one transaction
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds longestRetry{30'000};
    // "opened the database URL (schema version N)", "cannot write to the database URL: WHY",
    // "the database URL takes the writes again: N events that waited are written", "the
    // database URL is away: more than N events wait, the oldest are dropped", "removed N events
    // older than D days", "N events were not written: the database URL is away" (at the end).
    // On the writer's thread.
    mqtt::LogLine log;
};

struct WriterStatus {
    bool open = false;          // the store is open and took the last write
    uint64_t written = 0;       // events written
    uint64_t transactions = 0;  // batches written
    uint64_t waiting = 0;       // events not written yet
    uint64_t dropped = 0;       // events dropped while the database was away
    uint64_t removed = 0;       // old events removed
    uint64_t failures = 0;      // opens and writes that failed
    std::string problem;        // why it cannot write; empty while it can
};

class HistoryWriter {
public:
    explicit HistoryWriter(WriterSetup setup);
    // stop()
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Starts the thread; opened hears, on it, what the store remembers of the cells once it was
    // first opened (before anything is written).
    void start(std::function<void(std::vector<CellMemory>)> opened);
    // Hands a batch over; never waits for the database.
    void add(Batch batch);
    // Ends the thread after one last write of what waits (when the store is open). Idempotent.
    void stop() noexcept;
    // Waits up to limit until nothing waits and the last batch was written; true when so.
    bool settle(std::chrono::milliseconds limit);

    WriterStatus status() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::historian
