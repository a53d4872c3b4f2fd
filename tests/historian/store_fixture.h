#pragma once
// A store of each kind for the tests that hold for both: a SQLite file in a temporary folder, or
// a database on the tests' own PostgreSQL server (skipped where it is not installed). Raw
// statements (a schema from elsewhere, say) go to the database directly, past the store.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "common/postgres.h"
#include "common/quvtest.h"
#include "historian/databaseurl.h"
#include "historian/historystore.h"

namespace quv::test {

enum class Kind : int16_t { Sqlite = 0, Postgres = 1 };

inline std::string kindName(const ::testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Sqlite ? "Sqlite" : "Postgres";
}

class StoreFixture : public ::testing::TestWithParam<Kind>, protected PostgresFixture {
protected:
    // For SetUp: false (the test skipped or failed) when there is no database of the kind.
    bool makeDatabase()
    {
        if (GetParam() == Kind::Sqlite) {
            url = historian::parseDatabaseUrl("sqlite:" + (folder.path() / "history.db").string(), "/");
            return true;
        }
        if (!startPostgres()) return false;
        url = historian::parseDatabaseUrl(postgres->url(), "/");
        return true;
    }
    std::unique_ptr<historian::HistoryStore> open(historian::HistoryStore::Use use = historian::HistoryStore::Use::Intake) const
    {
        return historian::openStore(url, use);
    }
    // Runs sql on the database past the store; false (with a test failure) when it fails.
    bool raw(const std::string& sql) const
    {
        if (url.kind == historian::StoreKind::Sqlite) {
            sqlite3* db = nullptr;
            char* why = nullptr;
            const bool ok = sqlite3_open(url.path.c_str(), &db) == SQLITE_OK &&
                            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &why) == SQLITE_OK;
            EXPECT_TRUE(ok) << sql << ": " << (why ? why : sqlite3_errmsg(db));
            sqlite3_free(why);
            sqlite3_close(db);
            return ok;
        }
        PGconn* c = PQconnectdb(url.conninfo.c_str());
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return ok;
    }

    TempFolder folder;
    historian::DatabaseUrl url;
};

}  // namespace quv::test
