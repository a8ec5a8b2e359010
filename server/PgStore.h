// The ranking table on a PostgreSQL server, for a ranking that several server processes share.
// Every statement is prepared on each connection and run with bound parameters; the rules that
// must hold across processes (the reload rule, the entry count, the rate limit) live in the
// database, behind its locks, so every process sees one ranking.
#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Store.h"

namespace korvane::ranking {

class PgStore : public Store {
  public:
    // True for a postgresql:// or postgres:// connection string.
    static bool isConnectionString(const std::string& db);
    // The host and database of a connection string, for logs: never its user or password.
    static std::string describe(const std::string& db);

    // Connects, and creates or brings up to date the tables (one process at a time, however
    // many start together). Throws StoreError.
    PgStore(const std::string& connection, const StoreOptions& options, int connections = 4);
    ~PgStore() override;
    PgStore(const PgStore&) = delete;
    PgStore& operator=(const PgStore&) = delete;

    Row add(const Entry& entry, int64_t now, int64_t window, int64_t deadlineMs) override;
    void ping() override;
    std::vector<Row> top(int limit) override;
    int64_t count() override;
    std::optional<Row> find(int64_t id) override;
    std::vector<Row> around(const Row& row, int each) override;
    bool sharesRateLimit() const override { return true; }
    // Counts an entry request from `address` against `perMinute` in the last minute, on the
    // database's clock, across every process sharing the database.
    bool allow(const std::string& address, int perMinute) override;

  private:
    static std::vector<Row> rankedRows(const PGresult* r);
    struct Conn {
        PGconn* pg = nullptr;
        bool ready = false;  // statements prepared on this session
    };
    class Lease;

    void connect(Conn& c);
    // A prepared statement with its parameters, waited for until `deadlineMs`: past it the
    // session is closed (and made again when next taken) and StoreTimeout thrown.
    using Answer = std::unique_ptr<PGresult, void (*)(PGresult*)>;
    Answer call(Conn& c, const char* name, std::initializer_list<const char*> params,
                int64_t deadlineMs);
    Answer simple(Conn& c, const char* sql, int64_t deadlineMs);
    Answer await(Conn& c, const char* what, int64_t deadlineMs);
    void lose(Conn& c);
    void migrate(Conn& c);
    void prepareAll(Conn& c);
    Conn* take();
    void giveBack(Conn* c);
    template <class F>
    auto retried(F f);

    std::string connection_, where_;
    StoreOptions options_;
    std::mutex pingMutex_;
    Conn pinger_;  // a session of its own, so that a check never waits for the pool
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Conn>> all_;
    std::vector<Conn*> idle_;
};

}  // namespace korvane::ranking
