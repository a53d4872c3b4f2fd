#pragma once
// The one schema both stores hold, its migrations and the statements they share. Times are
// milliseconds since 1970 UTC (the cells' own); a cell's name is kept once, in cells.
//
//   schema_version (version)                          one row: the migrations applied
//   cells  (id, name, presence, state_ms, state)      what the historian remembers of each cell
//   events (id, at_ms, cell_id, node, input, old_value, new_value, state, first_out)
//
// Indexed for the queries: a cell's events in time (cell_id, at_ms), every cell's (at_ms), and
// the drops (at_ms, only the rows that are drops), which is also what removing old rows walks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "historian/historystore.h"

namespace quv::historian {

enum class Dialect : int16_t { Sqlite = 0, Postgres = 1 };

// The version this program creates and reads; migrations run from the version found up to it.
inline constexpr int kSchemaVersion = 1;

// The statements that take a database from version - 1 to version (1 to kSchemaVersion).
std::vector<std::string> migrationTo(int version, Dialect dialect);

// A statement with its parameters, written with '?' for SQLite and $1, $2, ... for PostgreSQL.
struct Statement {
    std::string sql;
    std::vector<std::variant<int64_t, std::string>> params;
};

// Rows: at_ms, cell name, node, input, old_value, new_value, state, first_out.
Statement eventsStatement(const EventQuery& query, Dialect dialect);
// Rows: cell name, node, input, drops (in no order: sortDrops).
Statement dropsStatement(const EventQuery& query, Dialect dialect);
// Removes the oldest events before a time: parameters cutoff, limit.
std::string removeBeforeSql(Dialect dialect);

// sql with its '?' numbered for dialect.
std::string numbered(std::string_view sql, Dialect dialect);

}  // namespace quv::historian

namespace quv::historian {

// What creating and migrating the schema needs of a connection.
class SchemaAccess {
public:
    virtual ~SchemaAccess() = default;
    virtual void exec(const std::string& sql) = 0;
    // The first column of the first row as a number; nullopt for no row or NULL.
    virtual std::optional<int64_t> number(const std::string& sql) = 0;
    virtual bool tableExists(const std::string& name) = 0;
    // Begins the transaction the migrations run in, taking the database's lock so that two
    // historians starting at once migrate one after the other.
    virtual void beginMigration() = 0;
};

// Makes sure the database holds the current schema: for the intake it creates the version table
// and runs the migrations after the version found, each in order, in one transaction; a reader
// only checks. Returns the version held. Fails with StoreFailure (shown names the database):
// a version newer than this program's, or for a reader no schema or an older one.
int prepareSchema(SchemaAccess& db, Dialect dialect, HistoryStore::Use use, const std::string& shown);

}  // namespace quv::historian
