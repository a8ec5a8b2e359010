// The ranking table: in one SQLite file (WAL), the default, or on a PostgreSQL server that
// several server processes share. Every statement is prepared once and run with bound
// parameters. SQLite: one connection, used by one request at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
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
};

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PgStore;

class Store {
  public:
    // Opens the file, or connects when `db` is a postgresql:// (or postgres://) connection
    // string; creates the tables or brings them up to date. Throws StoreError.
    explicit Store(const std::string& db);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Stores the entry, unless the same score and name came in during the last `window`
    // seconds (a reload of the same address): then that entry is returned. Throws StoreError.
    Row add(const Entry& entry, int64_t now, int64_t window);
    // The best `limit` entries, highest score first, the earlier entry first among equals.
    std::vector<Row> top(int limit);
    // The number of entries: counted once at the start, then kept up by add(); counting a
    // large table on every page would cost more than the rest of the page.
    int64_t count();
    // The entry with this id, ranked, if there is one.
    std::optional<Row> find(int64_t id);
    // Up to `each` entries either side of `row` in the table's order, ranked, `row` among them.
    std::vector<Row> around(const Row& row, int each);

    // How `db` is named in logs: the file, or the PostgreSQL host and database (never a user
    // or password).
    static std::string describe(const std::string& db);
    // Whether the rate limit is kept in the database, across every process that shares it.
    bool sharesRateLimit() const { return pg_ != nullptr; }
    // With sharesRateLimit(): counts an entry request from `address`, and says whether it is
    // within `perMinute` in the last minute.
    bool allow(const std::string& address, int perMinute);

  private:
    struct StmtDeleter {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

    Stmt prepare(const char* sql);
    void exec(const char* sql);
    void close();
    void migrate();
    [[noreturn]] void fail(const char* what);
    int64_t rankOf(int32_t score);
    std::vector<Row> readRows(sqlite3_stmt* s);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    Stmt begin_, commit_, rollback_, findRecent_, insert_, rank_, top_, count_, find_, above_,
        below_;
    int64_t entries_ = 0;
    std::unique_ptr<PgStore> pg_;
};

}  // namespace korvane::ranking
