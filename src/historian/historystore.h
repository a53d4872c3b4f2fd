#pragma once
// A database the historian keeps the plant's history in, behind one interface for its two kinds:
// SQLite (one file in WAL mode, the default without a server) and PostgreSQL over libpq. Both
// hold the same schema (schema.h), created and migrated in order by the historian.
//
// A store is used by one thread at a time. A call that fails throws StoreFailure with the
// database's own words; the store is then to be closed and opened again (a server that went
// away, a disk that is full).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "historian/databaseurl.h"
#include "historian/storedevent.h"

namespace quv::historian {

struct StoreFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Time = std::chrono::system_clock::time_point;

// Which events a query lists; every filter is optional. Times are the cells' own, both ends
// included.
struct EventQuery {
    std::optional<std::string> cell = {};
    std::optional<int16_t> node = {};
    std::optional<Time> since = {};
    std::optional<Time> until = {};
};

// How often an input of a node of a cell dropped: changed from ready to not ready (the history's
// 0 to 1).
struct DropCount {
    std::string cell;
    int16_t node = 0;
    int16_t input = 0;
    int64_t drops = 0;

    bool operator==(const DropCount&) const = default;
};

class HistoryStore {
public:
    enum class Use : int16_t {
        Intake = 0,  // the historian: creates the database and its schema, migrates an older one
        Query = 1,   // a reader: finds a database made by the historian, and changes nothing
    };

    virtual ~HistoryStore() = default;

    // The schema version the database holds.
    virtual int schemaVersion() = 0;
    // One transaction: the batch's events and cell memories, all or nothing.
    virtual void write(const Batch& batch) = 0;
    // What the last run remembered of every cell.
    virtual std::vector<CellMemory> cellMemories() = 0;
    // The events of query in time order (events of one time in the order they were written),
    // one at a time as the database hands them over.
    virtual void visitEvents(const EventQuery& query, const std::function<void(const StoredEvent&)>& visit) = 0;
    // The same, all at once.
    std::vector<StoredEvent> events(const EventQuery& query)
    {
        std::vector<StoredEvent> all;
        visitEvents(query, [&](const StoredEvent& e) { all.push_back(e); });
        return all;
    }
    // The drop counts of query's cell and times, most first, then by cell, node and input.
    virtual std::vector<DropCount> drops(const EventQuery& query) = 0;
    // Removes up to limit of the oldest events before cutoff, in one transaction; the number
    // removed (fewer than limit: none are left).
    virtual int64_t removeBefore(Time cutoff, int64_t limit) = 0;
};

// Opens (and for Use::Intake creates and migrates) the database url names. Fails with
// StoreFailure: the database cannot be reached or opened, a reader finds no database or one of
// an older schema, the schema is newer than this program knows.
std::unique_ptr<HistoryStore> openStore(const DatabaseUrl& url, HistoryStore::Use use);

// Milliseconds since 1970 UTC, as the database keeps times.
int64_t storedTime(Time t) noexcept;
Time timeOfStored(int64_t ms) noexcept;

// The drop counts in their order: most first, then by cell (bytes), node and input.
void sortDrops(std::vector<DropCount>& drops);

}  // namespace quv::historian
