#pragma once
// The SQLite store: one file, opened in WAL mode so that readers (history, the operator program)
// never wait for the historian's writes, nor it for them.
#include <memory>

#include "historian/historystore.h"

namespace quv::historian {

std::unique_ptr<HistoryStore> openSqliteStore(const DatabaseUrl& url, HistoryStore::Use use);

}  // namespace quv::historian
