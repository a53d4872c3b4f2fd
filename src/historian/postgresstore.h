#pragma once
// The PostgreSQL store, over libpq: for a plant whose history outgrows one machine, or that
// several readers share over the network.
#include <memory>

#include "historian/historystore.h"

namespace quv::historian {

std::unique_ptr<HistoryStore> openPostgresStore(const DatabaseUrl& url, HistoryStore::Use use);

}  // namespace quv::historian
