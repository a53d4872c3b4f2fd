/*
 * Keeps the history in PostgreSQL over one libpq connection, opened by the constructor and closed
 * by the destructor. Statements go through run(), which turns a server's error into a
 * StoreFailure, except for the COPY of the events, which talks to libpq directly. write() is one
 * transaction in a fixed order: the ids of the cells first, because the events and the cell
 * updates need them, then the events, then the updates. Ids learnt on the way join the cache after
 * the commit, so a rollback leaves none in it that the database does not hold.
 */
#include "historian/postgresstore.h"

#include <libpq-fe.h>

#include <charconv>
#include <map>
#include <utility>

#include "historian/schema.h"

namespace quv::historian {

namespace {

// A server that does not answer is given up on after this, unless the URL says otherwise
// (connect_timeout=): a historian's writer and an operator program's loading must not hang.
constexpr const char* kConnectTimeoutSeconds = "10";
// Rows per statement when cells are inserted or updated together (well below the protocol's
// 65535 parameters).
constexpr std::size_t kRowsPerStatement = 500;
// Rows a query's cursor hands over at a time.
constexpr int kRowsPerFetch = 10000;
// The transactions of two historians that migrate at once wait for each other on this lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7205837001)";

// libpq ends its messages with a line break, which would split a log line. A null message gives an
// empty text.
std::string trimmed(const char* message)
{
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Results come as text. Text without a number gives 0, and so does a NULL column, which libpq
// hands over as an empty string; where the difference matters, ask isNull() first.
int64_t integerOf(const char* text)
{
    int64_t v = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), v);
    return v;
}

// Owns one PGresult. Moving leaves null behind, which PQclear accepts, so a result is released
// once.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;
    PGresult* get() const noexcept { return r_; }
    int rows() const { return PQntuples(r_); }
    bool isNull(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
    int64_t integer(int row, int column) const { return integerOf(PQgetvalue(r_, row, column)); }
    std::string text(int row, int column) const
    {
        // Copied, because the value's memory goes away with the result.
        return std::string(PQgetvalue(r_, row, column), static_cast<std::size_t>(PQgetlength(r_, row, column)));
    }

private:
    PGresult* r_;
};

class PostgresStore final : public HistoryStore, private SchemaAccess {
public:
    PostgresStore(const DatabaseUrl& url, Use use) : shown_(url.shown)
    {
        // The URL comes after the default time-out, so that its own connect_timeout= wins.
        const char* keys[] = {"connect_timeout", "dbname", "application_name", nullptr};
        const char* values[] = {kConnectTimeoutSeconds, url.conninfo.c_str(),
                                use == Use::Intake ? "quvdiag historian" : "quvdiag history", nullptr};
        // The 1 lets libpq expand dbname as a whole connection string. Of a repeated keyword the
        // last value counts, so application_name, standing after the URL, overrides one given
        // there.
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message lives in the connection, so it is copied before PQfinish releases it.
            const std::string why = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            throw StoreFailure(shown_ + ": " + why);
        }
        // Notices (a table that exists already) are the server's small talk, not failures.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        // A constructor that throws gets no destructor call, so the connection is closed here.
        // prepareSchema works through this object's own exec() and number(), which need conn_ and
        // shown_ to be set by now.
        try {
            version_ = prepareSchema(*this, Dialect::Postgres, use, shown_);
        } catch (...) {
            PQfinish(conn_);
            throw;
        }
    }
    ~PostgresStore() override { PQfinish(conn_); }

    int schemaVersion() override { return version_; }
    void write(const Batch& batch) override;
    std::vector<CellMemory> cellMemories() override;
    void visitEvents(const EventQuery& query, const std::function<void(const StoredEvent&)>& visit) override;
    std::vector<DropCount> drops(const EventQuery& query) override;
    int64_t removeBefore(Time cutoff, int64_t limit) override;

private:
    [[noreturn]] void fail() const { throw StoreFailure(shown_ + ": " + trimmed(PQerrorMessage(conn_))); }
    // A statement with text parameters (nullopt: NULL); fails unless the server ran it.
    Result run(const std::string& sql, const std::vector<std::optional<std::string>>& params = {}) const
    {
        // These pointers lead into the strings of params, which have to stay unchanged until the
        // call below returns.
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
        // No parameter types are given, so the server infers them from the statement, and the last
        // 0 asks for results as text, as integerOf() expects.
        Result r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // libpq may return no result at all, for instance when the connection is lost. Its
            // status then reads as a fatal error with an empty message, and the connection's own
            // message is used.
            const char* why = PQresultErrorMessage(r.get());
            throw StoreFailure(shown_ + ": " + trimmed(why && *why ? why : PQerrorMessage(conn_)));
        }
        return r;
    }
    Result run(const Statement& st) const
    {
        std::vector<std::optional<std::string>> params;
        for (const auto& p : st.params)
            params.emplace_back(std::visit(
                [](const auto& v) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) return v;
                    else return std::to_string(v);
                },
                p));
        return run(st.sql, params);
    }
    void exec(const std::string& sql) override { run(sql); }
    std::optional<int64_t> number(const std::string& sql) override
    {
        const Result r = run(sql);
        // A query without rows and one whose value is NULL, such as a maximum over an empty table,
        // both give nullopt.
        if (r.rows() == 0 || r.isNull(0, 0)) return std::nullopt;
        return r.integer(0, 0);
    }
    bool tableExists(const std::string& name) override
    {
        // to_regclass gives NULL for an unknown name instead of failing, which would spoil a
        // running transaction. A boolean comes back as the text t or f.
        return run("SELECT to_regclass($1) IS NOT NULL", {name}).text(0, 0) == "t";
    }
    void beginMigration() override
    {
        exec("BEGIN");
        // The lock lasts until its transaction ends, so it must come after BEGIN; on its own it
        // would be released as soon as the statement finished.
        exec(kMigrationLock);
    }
    template <class F>
    void transaction(F&& f)
    {
        exec("BEGIN");
        try {
            f();
            exec("COMMIT");
        } catch (...) {
            // A connection that broke cannot roll back; the server does it when it notices.
            if (PQstatus(conn_) == CONNECTION_OK) {
                // A rollback that fails is swallowed, so that the caller gets the first error, the
                // one that tells the cause.
                try {
                    exec("ROLLBACK");
                } catch (...) {
                }
            }
            throw;
        }
    }
    // The ids of the batch's cells, those not known yet inserted; learnt holds the new ones
    // until the transaction commits.
    void cellIds(const Batch& batch, std::map<std::string, int64_t, std::less<>>& learnt);
    int64_t idOf(const std::string& cell, const std::map<std::string, int64_t, std::less<>>& learnt) const
    {
        // Needs cellIds() to have run for the same batch: a name in neither map makes at() throw.
        if (const auto it = cellIds_.find(cell); it != cellIds_.end()) return it->second;
        return learnt.at(cell);
    }
    void copyEvents(const Batch& batch, const std::map<std::string, int64_t, std::less<>>& learnt);
    void updateCells(const Batch& batch, const std::map<std::string, int64_t, std::less<>>& learnt);

    std::string shown_;
    PGconn* conn_ = nullptr;
    int version_ = 0;
    // Ids of cells known to be in the table. It starts empty with each store, so after a reconnect
    // the ids are looked up again.
    std::map<std::string, int64_t, std::less<>> cellIds_;
};

void PostgresStore::cellIds(const Batch& batch, std::map<std::string, int64_t, std::less<>>& learnt)
{
    std::vector<std::string> unknown;
    const auto note = [&](const std::string& cell) {
        if (!cellIds_.contains(cell) && !learnt.contains(cell)) {
            // The 0 marks the name as noted, so that a cell with many events in the batch enters
            // unknown once. The SELECT below puts the real id in its place.
            learnt[cell] = 0;
            unknown.push_back(cell);
        }
    };
    for (const StoredEvent& e : batch.events) note(e.cell);
    for (const CellMemory& m : batch.cells) note(m.cell);
    // 1200 unknown cells go in slices of 500, 500 and 200, and the numbering of the parameters
    // starts at $1 in each.
    for (std::size_t from = 0; from < unknown.size(); from += kRowsPerStatement) {
        const std::size_t to = std::min(unknown.size(), from + kRowsPerStatement);
        std::string values;
        std::vector<std::optional<std::string>> params;
        for (std::size_t i = from; i < to; ++i) {
            values += (i > from ? ", ($" : "($") + std::to_string(i - from + 1) + ")";
            params.emplace_back(unknown[i]);
        }
        // A cell stored by an earlier run is unknown to the cache but already in the table. DO
        // NOTHING keeps its row and id, and since an insert would not report such a row, the ids
        // are read by a query of their own.
        run("INSERT INTO cells (name) VALUES " + values + " ON CONFLICT (name) DO NOTHING", params);
        std::string list;
        for (std::size_t i = from; i < to; ++i) list += (i > from ? ", $" : "$") + std::to_string(i - from + 1);
        const Result r = run("SELECT id, name FROM cells WHERE name IN (" + list + ")", params);
        for (int row = 0; row < r.rows(); ++row) learnt[r.text(row, 1)] = r.integer(row, 0);
    }
}

// The events go in with COPY: a batch is one stream of numbers, whatever its size.
void PostgresStore::copyEvents(const Batch& batch, const std::map<std::string, int64_t, std::less<>>& learnt)
{
    if (batch.events.empty()) return;
    {
        // The column order here must match the order in which the loop below appends the numbers.
        const Result r(PQexec(conn_,
                              "COPY events (at_ms, cell_id, node, input, old_value, new_value, state, first_out) FROM STDIN"));
        if (PQresultStatus(r.get()) != PGRES_COPY_IN) fail();
    }
    std::string chunk;
    const auto flush = [&] {
        // The cast to int holds because a chunk is sent once it passes 64 KiB, so it exceeds that
        // by less than one row.
        if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) fail();
        chunk.clear();
    };
    for (const StoredEvent& s : batch.events) {
        const history::HistoryEvent& e = s.event;
        // One line per event, the fields parted by tabs: at 5000 ms, cell id 7, node 1, input 3,
        // from 0 to 1, state 2 and first out gives 5000, 7, 1, 3, 0, 1, 2, 1. Numbers alone need
        // none of COPY's escaping.
        chunk += std::to_string(storedTime(e.at));
        for (const int64_t v : {idOf(s.cell, learnt), int64_t{e.node}, int64_t{e.input}, int64_t{e.oldValue},
                                int64_t{e.newValue}, int64_t{e.state}, int64_t{e.firstOut}})
            chunk += '\t' + std::to_string(v);
        chunk += '\n';
        if (chunk.size() > 64 * 1024) flush();
    }
    if (!chunk.empty()) flush();
    // The null says that the data ended well. Whether the server took the rows, a broken
    // constraint for instance, shows only in the result fetched next.
    if (PQputCopyEnd(conn_, nullptr) != 1) fail();
    const Result r(PQgetResult(conn_));
    const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    const std::string why = ok ? std::string() : trimmed(PQresultErrorMessage(r.get()));
    // The COPY's results end with a null one.
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    // Thrown after the results were drained, so that the connection is idle again when
    // transaction() sends its ROLLBACK.
    if (!ok) throw StoreFailure(shown_ + ": " + why);
}

void PostgresStore::updateCells(const Batch& batch, const std::map<std::string, int64_t, std::less<>>& learnt)
{
    for (std::size_t from = 0; from < batch.cells.size(); from += kRowsPerStatement) {
        const std::size_t to = std::min(batch.cells.size(), from + kRowsPerStatement);
        std::string values;
        std::vector<std::optional<std::string>> params;
        for (std::size_t i = from; i < to; ++i) {
            const CellMemory& m = batch.cells[i];
            // The parameters so far, four per row: for the third row of a slice p is 8 and its
            // placeholders are $9 to $12. A full slice uses 2000. The casts are needed because
            // untyped parameters in a VALUES list become text, which cannot be compared with the
            // integer id.
            const std::size_t p = params.size();
            values += (i > from ? ", " : "") + std::string("($") + std::to_string(p + 1) + "::integer, $" +
                      std::to_string(p + 2) + "::smallint, $" + std::to_string(p + 3) + "::bigint, $" +
                      std::to_string(p + 4) + "::text)";
            params.emplace_back(std::to_string(idOf(m.cell, learnt)));
            params.emplace_back(m.presence ? std::optional(std::to_string(static_cast<int16_t>(*m.presence))) : std::nullopt);
            // The time and the image are NULL together when there is no image. The update replaces
            // the whole memory, so such a cell loses an image stored earlier.
            params.emplace_back(m.image ? std::optional(std::to_string(storedTime(m.image->at))) : std::nullopt);
            params.emplace_back(m.image ? std::optional(encodeImage(m)) : std::nullopt);
        }
        // A cell should be in the batch once: with two rows for one id PostgreSQL applies one of
        // them, and which one is open. The writer's map by cell name sees to that.
        run("UPDATE cells AS c SET presence = v.presence, state_ms = v.state_ms, state = v.state FROM (VALUES " + values +
                ") AS v (id, presence, state_ms, state) WHERE c.id = v.id",
            params);
    }
}

void PostgresStore::write(const Batch& batch)
{
    std::map<std::string, int64_t, std::less<>> learnt;
    transaction([&] {
        cellIds(batch, learnt);
        copyEvents(batch, learnt);
        updateCells(batch, learnt);
    });
    // Reached only when the transaction did not throw.
    cellIds_.merge(learnt);
}

std::vector<CellMemory> PostgresStore::cellMemories()
{
    const Result r = run("SELECT name, presence, state_ms, state FROM cells ORDER BY id");
    std::vector<CellMemory> all;
    for (int row = 0; row < r.rows(); ++row) {
        CellMemory m;
        m.cell = r.text(row, 0);
        if (!r.isNull(row, 1)) m.presence = static_cast<mqtt::CellPresence>(r.integer(row, 1));
        // A NULL time means that no image was stored. The order of the two conditions matters:
        // m.image is used only after decodeImage() accepted the text.
        if (!r.isNull(row, 2) && decodeImage(r.text(row, 3), m)) m.image->at = timeOfStored(r.integer(row, 2));
        all.push_back(std::move(m));
    }
    return all;
}

// Through a cursor, a slice of rows at a time: a query over months does not have to fit into
// memory at once.
void PostgresStore::visitEvents(const EventQuery& query, const std::function<void(const StoredEvent&)>& visit)
{
    Statement st = eventsStatement(query, Dialect::Postgres);
    st.sql = "DECLARE quvdiag_events NO SCROLL CURSOR FOR " + st.sql;
    // A cursor lives as long as its transaction, so visit runs inside it and an exception from
    // visit rolls it back. visit must not start another transaction on this store, whose COMMIT
    // would end the cursor.
    transaction([&] {
        run(st);
        // One object serves all rows, so a visitor that wants to keep an event has to copy it.
        StoredEvent e;
        while (true) {
            const Result r = run("FETCH FORWARD " + std::to_string(kRowsPerFetch) + " FROM quvdiag_events");
            for (int row = 0; row < r.rows(); ++row) {
                e.event.at = timeOfStored(r.integer(row, 0));
                e.cell = r.text(row, 1);
                e.event.node = static_cast<int16_t>(r.integer(row, 2));
                e.event.input = static_cast<int16_t>(r.integer(row, 3));
                e.event.oldValue = static_cast<int16_t>(r.integer(row, 4));
                e.event.newValue = static_cast<int16_t>(r.integer(row, 5));
                e.event.state = static_cast<int16_t>(r.integer(row, 6));
                e.event.firstOut = r.integer(row, 7) != 0;
                visit(e);
            }
            // A short slice is the last: 25000 rows come as 10000, 10000 and 5000. After exactly
            // 20000 rows a third fetch finds none and ends the loop.
            if (r.rows() < kRowsPerFetch) break;
        }
        exec("CLOSE quvdiag_events");
    });
}

std::vector<DropCount> PostgresStore::drops(const EventQuery& query)
{
    const Result r = run(dropsStatement(query, Dialect::Postgres));
    std::vector<DropCount> all;
    for (int row = 0; row < r.rows(); ++row)
        all.push_back({r.text(row, 0), static_cast<int16_t>(r.integer(row, 1)), static_cast<int16_t>(r.integer(row, 2)),
                       r.integer(row, 3)});
    // Sorted here because a server orders text by its collation, which need not be the order of
    // the bytes.
    sortDrops(all);
    return all;
}

int64_t PostgresStore::removeBefore(Time cutoff, int64_t limit)
{
    // A single statement outside BEGIN is a transaction of its own. The number of rows removed
    // comes from the command's status, as text.
    const Result r = run(removeBeforeSql(Dialect::Postgres), {std::to_string(storedTime(cutoff)), std::to_string(limit)});
    return integerOf(PQcmdTuples(r.get()));
}

}  // namespace

std::unique_ptr<HistoryStore> openPostgresStore(const DatabaseUrl& url, HistoryStore::Use use)
{
    return std::make_unique<PostgresStore>(url, use);
}

}  // namespace quv::historian
