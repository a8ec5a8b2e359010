// The ranking table in one SQLite file (WAL). Every statement is prepared once and run with
// bound parameters; one connection, used by one request at a time.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "Store.h"

namespace korvane::ranking {

class SqliteStore : public Store {
  public:
    // Opens the file, created if missing, and makes the tables or brings them up to date.
    // Throws StoreError.
    explicit SqliteStore(const std::string& path, const StoreOptions& options = {});
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Row add(const Entry& entry, int64_t now, int64_t window, int64_t deadlineMs) override;
    void ping() override;
    std::optional<int64_t> knownCount() override { return entries_.load(); }
    std::vector<Row> top(int limit) override;
    int64_t count() override;
    std::optional<Row> find(int64_t id) override;
    std::vector<Row> around(const Row& row, int each) override;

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
    std::atomic<int64_t> entries_{0};
    StoreOptions options_;
};

}  // namespace korvane::ranking
