// The ranking table, whatever keeps it: one SQLite file (WAL), the default, or a PostgreSQL
// server that several server processes share. `openStore` chooses by the name it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Entry.h"

namespace korvane::ranking {

struct Row {
    int64_t id = 0;
    int64_t rank = 0;  // 1 + the number of entries with a higher score
    std::string name;
    int32_t score = 0;
    int64_t created = 0;  // seconds since 1970, UTC
    bool reload = false;  // add() found it stored already
};

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The database did not answer within the time given: a statement or a connection took too
// long, or another writer held the table. Nothing was stored.
class StoreTimeout : public StoreError {
  public:
    using StoreError::StoreError;
};

// The database was asked to commit an entry and did not say in time whether it did.
class StoreInDoubt : public StoreError {
  public:
    using StoreError::StoreError;
};

// How long the database may take: for a read or a check, and to reach it.
struct StoreOptions {
    int64_t statementMs = 2000;
    int connectSeconds = 2;
};

class Store {
  public:
    virtual ~Store() = default;

    // Stores the entry, unless the same score and name came in during the last `window`
    // seconds (a reload of the same address): then that entry is returned. Gives up, storing
    // nothing, at `deadlineMs` on the steady clock (StoreTimeout). Throws StoreError.
    virtual Row add(const Entry& entry, int64_t now, int64_t window, int64_t deadlineMs) = 0;
    // The best `limit` entries, highest score first, the earlier entry first among equals.
    virtual std::vector<Row> top(int limit) = 0;
    // The number of entries. Kept up as entries come in, never counted per page.
    virtual int64_t count() = 0;
    // The entry with this id, ranked, if there is one.
    virtual std::optional<Row> find(int64_t id) = 0;
    // Up to `each` entries either side of `row` in the table's order, ranked, `row` among them.
    virtual std::vector<Row> around(const Row& row, int each) = 0;

    // The number of entries when this process knows it without asking the database (it is
    // the only writer), or nothing.
    virtual std::optional<int64_t> knownCount() { return std::nullopt; }
    // Throws StoreError unless the database answers a trivial question in its time.
    virtual void ping() = 0;

    // Whether the rate limit is kept in the database, across every process that shares it.
    virtual bool sharesRateLimit() const { return false; }
    // With sharesRateLimit(): counts an entry request from `address`, and says whether it is
    // within `perMinute` in the last minute.
    virtual bool allow(const std::string& address, int perMinute);

    // How `db` is named in logs: the file, or the PostgreSQL host and database (never a user
    // or password).
    static std::string describe(const std::string& db);
};

// Opens the file, or connects when `db` is a postgresql:// (or postgres://) connection
// string; creates the tables or brings them up to date. Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& db, const StoreOptions& options = {});

}  // namespace korvane::ranking
