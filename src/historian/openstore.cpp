/*
 * Chooses the store by the URL's kind; a kind without a case here ends in a StoreFailure instead
 * of a null store.
 */
#include "historian/historystore.h"
#include "historian/postgresstore.h"
#include "historian/sqlitestore.h"

namespace quv::historian {

std::unique_ptr<HistoryStore> openStore(const DatabaseUrl& url, HistoryStore::Use use)
{
    switch (url.kind) {
    case StoreKind::Sqlite: return openSqliteStore(url, use);
    case StoreKind::Postgres: return openPostgresStore(url, use);
    }
    throw StoreFailure(url.shown + ": no store of that kind");
}

}  // namespace quv::historian
