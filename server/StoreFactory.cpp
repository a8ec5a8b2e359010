// The one place that knows every kind of store.
#include "PgStore.h"
#include "SqliteStore.h"

namespace korvane::ranking {

// Stores that keep no rate limit in their database leave this as it is, so a call to it on them
// throws StoreError and counts nothing.
bool Store::allow(const std::string&, int) {
    throw StoreError("this database keeps no rate limit");
}

std::string Store::describe(const std::string& db) {
    return PgStore::isConnectionString(db) ? PgStore::describe(db) : db;
}

std::unique_ptr<Store> openStore(const std::string& db, const StoreOptions& options) {
    if (PgStore::isConnectionString(db)) return std::make_unique<PgStore>(db, options);
    return std::make_unique<SqliteStore>(db, options);
}

}  // namespace korvane::ranking
