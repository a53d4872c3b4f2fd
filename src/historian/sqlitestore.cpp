/*
 * Keeps events and cell memories in one SQLite file over a single connection. Opening configures
 * the connection, then prepareSchema creates, migrates or checks the tables through the
 * SchemaAccess side of the same object. After that, statements are prepared once, cached by their
 * text and reset before reuse, while a write or a removal runs in a transaction that commits whole
 * or is rolled back. Errors from a step or an exec leave as StoreFailure. The connection is opened
 * without SQLite's own mutex, so one thread at a time may use a store.
 */
#include "historian/sqlitestore.h"

#include <sqlite3.h>

#include <map>

#include "historian/schema.h"

namespace quv::historian {

namespace {

// How long a statement waits for a lock another connection holds (a checkpoint, a migration).
constexpr int kBusyMilliseconds = 5000;

// One prepared statement, finalized with the object; the connection is only borrowed. The bind
// calls fill the parameters from left to right, counting in next_, so they must come in the order
// of the question marks, and reset must come before a new round.
class Sql {
public:
    Sql(sqlite3* db, const std::string& text, const std::string& shown) : db_(db)
    {
        if (sqlite3_prepare_v3(db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
            throw StoreFailure(shown + ": " + sqlite3_errmsg(db));
    }
    ~Sql() { sqlite3_finalize(stmt_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    Sql& reset()
    {
        // A reset alone keeps the old bindings, so they are cleared too: a parameter left out of
        // the next round is then NULL and not the last row's value.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        next_ = 0;
        return *this;
    }
    Sql& bind(int64_t v)
    {
        sqlite3_bind_int64(stmt_, ++next_, v);
        return *this;
    }
    Sql& bind(const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers bind temporaries, such as
        // the result of encodeImage in write, that are gone before the statement is stepped.
        sqlite3_bind_text(stmt_, ++next_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Sql& bindNull()
    {
        sqlite3_bind_null(stmt_, ++next_);
        return *this;
    }
    // A row (true), the end (false); fails on an error.
    bool step(const std::string& shown)
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreFailure(shown + ": " + sqlite3_errmsg(db_));
    }
    int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string text(int column) const
    {
        // The text is fetched before its length, since the fetch may convert the value and the
        // byte count must be that of the converted text. NULL comes back as an empty string, so
        // isNull is needed to tell the two apart.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 0;
};

class SqliteStore final : public HistoryStore, private SchemaAccess {
public:
    SqliteStore(const DatabaseUrl& url, Use use) : shown_(url.shown)
    {
        // A reader opens the file read-only: it changes nothing, and a user who may only read
        // the historian's file can still ask it.
        const int flags = SQLITE_OPEN_NOMUTEX | (use == Use::Intake ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
        if (sqlite3_open_v2(url.path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still gives a handle, which holds the error message and has to
            // be closed. The message is copied first because closing frees it.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            if (use == Use::Query) throw StoreFailure(shown_ + ": no history database there (" + why + ")");
            throw StoreFailure(shown_ + ": " + why);
        }
        // The destructor does not run for a constructor that throws, so a failure from here on has
        // to close the connection itself.
        try {
            sqlite3_busy_timeout(db_, kBusyMilliseconds);
            sqlite3_extended_result_codes(db_, 1);
            exec("PRAGMA foreign_keys = ON");
            if (use == Use::Intake) {
                // WAL lets readers go on while a batch is written; NORMAL syncs at checkpoints,
                // so a crash of the machine loses at most the last batches, never the file.
                Sql wal(db_, "PRAGMA journal_mode = WAL", shown_);
                if (!wal.step(shown_) || wal.text(0) != "wal")
                    throw StoreFailure(shown_ + ": the database cannot be put into WAL mode");
                exec("PRAGMA synchronous = NORMAL");
            }
            version_ = prepareSchema(*this, Dialect::Sqlite, use, shown_);
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
    }
    ~SqliteStore() override
    {
        // The statements are finalized before their connection is closed; left to the member
        // destructors, they would go only after this body.
        statements_.clear();
        sqlite3_close_v2(db_);
    }

    int schemaVersion() override { return version_; }
    void write(const Batch& batch) override;
    std::vector<CellMemory> cellMemories() override;
    void visitEvents(const EventQuery& query, const std::function<void(const StoredEvent&)>& visit) override;
    std::vector<DropCount> drops(const EventQuery& query) override;
    int64_t removeBefore(Time cutoff, int64_t limit) override;

private:
    void exec(const std::string& sql) override
    {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocates the message, so it is copied into a string before being freed and
            // the throw leaks nothing.
            const std::string why = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw StoreFailure(shown_ + ": " + why);
        }
    }
    std::optional<int64_t> number(const std::string& sql) override
    {
        Sql s(db_, sql, shown_);
        if (!s.step(shown_) || s.isNull(0)) return std::nullopt;
        return s.integer(0);
    }
    bool tableExists(const std::string& name) override
    {
        Sql s(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", shown_);
        s.bind(name);
        return s.step(shown_);
    }
    void beginMigration() override { exec("BEGIN IMMEDIATE"); }

    // The statement of text, prepared once.
    Sql& statement(const std::string& text)
    {
        // Asking for the same text again resets the one shared statement and ends any reading
        // still under way on it. Different texts do not disturb each other, and a reference stays
        // valid while the map grows.
        auto it = statements_.find(text);
        if (it == statements_.end()) it = statements_.emplace(text, std::make_unique<Sql>(db_, text, shown_)).first;
        return it->second->reset();
    }
    void bind(Sql& s, const Statement& st)
    {
        // The type held by each parameter picks the bind overload, and the order of params is the
        // order of the question marks.
        for (const auto& p : st.params) std::visit([&](const auto& v) { s.bind(v); }, p);
    }
    // The id of cell, inserted when new; cellIds_ learns it once the transaction commits.
    int64_t cellId(const std::string& cell, std::map<std::string, int64_t, std::less<>>& learnt);
    template <class F>
    void transaction(F&& f)
    {
        // IMMEDIATE takes the write lock here, waiting up to the busy timeout, and not at the
        // first write inside f.
        exec("BEGIN IMMEDIATE");
        try {
            f();
            exec("COMMIT");
        } catch (...) {
            // SQLite may already have rolled back by itself, which makes this ROLLBACK fail. That
            // second error is swallowed so that the caller gets the first one.
            try {
                exec("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
    }

    std::string shown_;
    sqlite3* db_ = nullptr;
    int version_ = 0;
    std::map<std::string, std::unique_ptr<Sql>, std::less<>> statements_;
    // Holds only ids whose rows are committed, so that an entry outlives a failed write.
    std::map<std::string, int64_t, std::less<>> cellIds_;
};

int64_t SqliteStore::cellId(const std::string& cell, std::map<std::string, int64_t, std::less<>>& learnt)
{
    if (const auto it = cellIds_.find(cell); it != cellIds_.end()) return it->second;
    if (const auto it = learnt.find(cell); it != learnt.end()) return it->second;
    // The name may be in the table from an earlier run, in which case nothing is inserted and
    // there is no new row id to use. The SELECT that follows finds the id in both cases.
    statement("INSERT INTO cells (name) VALUES (?) ON CONFLICT (name) DO NOTHING").bind(cell).step(shown_);
    Sql& select = statement("SELECT id FROM cells WHERE name = ?").bind(cell);
    if (!select.step(shown_)) throw StoreFailure(shown_ + ": the cell " + cell + " was not kept");
    return learnt[cell] = select.integer(0);
}

// Events and memories go into one transaction, so the memory of a cell never gets ahead of its
// stored events or falls behind them.
void SqliteStore::write(const Batch& batch)
{
    // Ids found during this write stay apart until the commit: a rollback takes new cells rows
    // away again, and a cached id would then point to no row.
    std::map<std::string, int64_t, std::less<>> learnt;
    transaction([&] {
        Sql& insert = statement(
            "INSERT INTO events (at_ms, cell_id, node, input, old_value, new_value, state, first_out)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (const StoredEvent& s : batch.events) {
            const history::HistoryEvent& e = s.event;
            // The cellId call in this chain runs other statements, so the values already bound to
            // insert stay in place.
            insert.reset()
                .bind(storedTime(e.at))
                .bind(cellId(s.cell, learnt))
                .bind(int64_t{e.node})
                .bind(int64_t{e.input})
                .bind(int64_t{e.oldValue})
                .bind(int64_t{e.newValue})
                .bind(int64_t{e.state})
                .bind(int64_t{e.firstOut});
            insert.step(shown_);
        }
        for (const CellMemory& m : batch.cells) {
            // This also inserts the row of a cell that has no events in the batch, so the UPDATE
            // by id has a row to change.
            const int64_t id = cellId(m.cell, learnt);
            Sql& update = statement("UPDATE cells SET presence = ?, state_ms = ?, state = ? WHERE id = ?");
            if (m.presence) update.bind(int64_t{static_cast<int16_t>(*m.presence)});
            else update.bindNull();
            // Time and image are set or cleared together. Without an image two NULLs are bound,
            // which keeps the id in fourth place.
            if (m.image) update.bind(storedTime(m.image->at)).bind(encodeImage(m));
            else update.bindNull().bindNull();
            update.bind(id).step(shown_);
        }
    });
    cellIds_.merge(learnt);
}

std::vector<CellMemory> SqliteStore::cellMemories()
{
    std::vector<CellMemory> all;
    Sql& s = statement("SELECT name, presence, state_ms, state FROM cells ORDER BY id");
    while (s.step(shown_)) {
        CellMemory m;
        m.cell = s.text(0);
        if (!s.isNull(1)) m.presence = static_cast<mqtt::CellPresence>(s.integer(1));
        // The time can be set only after decodeImage has created the image, hence the order of the
        // conditions. With a NULL time or unreadable text the memory keeps its presence but has no
        // image.
        if (!s.isNull(2) && decodeImage(s.text(3), m)) m.image->at = timeOfStored(s.integer(2));
        all.push_back(std::move(m));
    }
    return all;
}

void SqliteStore::visitEvents(const EventQuery& query, const std::function<void(const StoredEvent&)>& visit)
{
    const Statement st = eventsStatement(query, Dialect::Sqlite);
    Sql& s = statement(st.sql);
    bind(s, st);
    // One object serves all rows, so visit must copy whatever it wants to keep after it returns.
    // Rows are handed over as they are read, without collecting the result in memory.
    StoredEvent e;
    while (s.step(shown_)) {
        e.event.at = timeOfStored(s.integer(0));
        e.cell = s.text(1);
        e.event.node = static_cast<int16_t>(s.integer(2));
        e.event.input = static_cast<int16_t>(s.integer(3));
        e.event.oldValue = static_cast<int16_t>(s.integer(4));
        e.event.newValue = static_cast<int16_t>(s.integer(5));
        e.event.state = static_cast<int16_t>(s.integer(6));
        e.event.firstOut = s.integer(7) != 0;
        visit(e);
    }
}

std::vector<DropCount> SqliteStore::drops(const EventQuery& query)
{
    const Statement st = dropsStatement(query, Dialect::Sqlite);
    Sql& s = statement(st.sql);
    bind(s, st);
    std::vector<DropCount> all;
    while (s.step(shown_))
        all.push_back({s.text(0), static_cast<int16_t>(s.integer(1)), static_cast<int16_t>(s.integer(2)), s.integer(3)});
    sortDrops(all);
    return all;
}

int64_t SqliteStore::removeBefore(Time cutoff, int64_t limit)
{
    int64_t removed = 0;
    transaction([&] {
        statement(removeBeforeSql(Dialect::Sqlite)).bind(storedTime(cutoff)).bind(limit).step(shown_);
        // The count belongs to the latest completed change on the connection, so it is read
        // straight after the DELETE, before another statement can replace it.
        removed = sqlite3_changes64(db_);
    });
    return removed;
}

}  // namespace

// A failure to open the file or to prepare its schema leaves as an exception, so a store that is
// returned is ready for use.
std::unique_ptr<HistoryStore> openSqliteStore(const DatabaseUrl& url, HistoryStore::Use use)
{
    return std::make_unique<SqliteStore>(url, use);
}

}  // namespace quv::historian
