#include "PgStore.h"

#include <poll.h>

#include <algorithm>
#include <initializer_list>

#include "Util.h"

namespace korvane::ranking {

namespace {

// The class of this program's advisory locks, so that they meet no other program's.
constexpr const char* kLockClass = "1263947264";
constexpr int kSchemaVersion = 1;

// Each step brings the tables from the version before it to its own. Steps are only ever
// added: a database made by an older server is brought up to date on start.
const std::vector<std::vector<const char*>> kMigrations = {
    {
        "CREATE TABLE entries ("
        " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
        " score integer NOT NULL CHECK (score >= 0),"
        " name text NOT NULL CHECK (char_length(name) <= 20),"
        " created bigint NOT NULL)",
        "CREATE INDEX entries_by_rank ON entries (score DESC, id)",
        "CREATE INDEX entries_by_name ON entries (name, score, created)",
        // The number of entries, kept in the same transaction as each new one: counting a
        // large table on every page would cost more than the rest of the page.
        "CREATE TABLE entry_count ("
        " only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
        " n bigint NOT NULL)",
        "INSERT INTO entry_count (n) VALUES (0)",
        // The entry requests of the last minute, one row each, by address.
        "CREATE TABLE rate_hits (address text NOT NULL, at timestamptz NOT NULL)",
        "CREATE INDEX rate_hits_by_address ON rate_hits (address, at)",
        "CREATE INDEX rate_hits_by_time ON rate_hits (at)",
        // An entry, unless the same score and name came in within the window (a reload):
        // then that one. The lock on the score and name makes two processes that take the
        // same reload at once agree on one entry.
        "CREATE FUNCTION korvane_add(p_score integer, p_name text, p_now bigint,"
        " p_window bigint, OUT entry_id bigint, OUT entry_created bigint, OUT entry_rank bigint)"
        " LANGUAGE plpgsql AS $$ BEGIN"
        "  PERFORM pg_advisory_xact_lock(1263947265, hashtext(p_name) # p_score);"
        "  SELECT e.id, e.created INTO entry_id, entry_created FROM entries e"
        "   WHERE e.score = p_score AND e.name = p_name AND e.created >= p_now - p_window"
        "   ORDER BY e.id DESC LIMIT 1;"
        // The rank first: an entry of the same score is not above it, and the count's lock
        // is then held for the insert alone.
        "  SELECT 1 + count(*) INTO entry_rank FROM entries e WHERE e.score > p_score;"
        "  IF entry_id IS NULL THEN"
        "   INSERT INTO entries (score, name, created) VALUES (p_score, p_name, p_now)"
        "    RETURNING entries.id, entries.created INTO entry_id, entry_created;"
        "   UPDATE entry_count SET n = n + 1;"
        "  END IF;"
        " END $$",
        // At most per_minute entry requests from one address in the last minute, on the
        // database's clock. The lock on the address makes the count and the new row one step
        // for every process; the rows need not outlive a crash, so no wait for the disk.
        "CREATE FUNCTION korvane_allow(p_address text, p_per_minute integer) RETURNS boolean"
        " LANGUAGE plpgsql AS $$ DECLARE recent integer; BEGIN"
        "  PERFORM set_config('synchronous_commit', 'off', true);"
        "  PERFORM pg_advisory_xact_lock(1263947266, hashtext(p_address));"
        "  IF random() < 0.01 THEN"
        "   DELETE FROM rate_hits WHERE at <= clock_timestamp() - interval '1 minute';"
        "  END IF;"
        "  SELECT count(*) INTO recent FROM rate_hits"
        "   WHERE address = p_address AND at > clock_timestamp() - interval '1 minute';"
        "  IF recent >= p_per_minute THEN RETURN false; END IF;"
        "  INSERT INTO rate_hits (address, at) VALUES (p_address, clock_timestamp());"
        "  RETURN true;"
        " END $$",
    },
};

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The server's message without its detail lines: those can quote a row, and a row holds a
// player's name, which the log never shows.
std::string errorOf(PGconn* pg, const PGresult* r) {
    if (r) {
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        if (primary) return std::string(primary) + (state ? std::string(" (") + state + ")" : "");
    }
    std::string m = PQerrorMessage(pg);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.pop_back();
    return m.empty() ? "no answer from the database" : m;
}

Result check(PGconn* pg, PGresult* raw, const char* what) {
    Result r(raw);
    const auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw StoreError(std::string(what) + ": " + errorOf(pg, r.get()));
    return r;
}

// A statement of this program's own text, with no input in it.
Result exec(PGconn* pg, const char* sql) {
    return check(pg, PQexecParams(pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0), sql);
}

int64_t toInt(const PGresult* r, int row, int col) {
    return std::stoll(PQgetvalue(r, row, col));
}

void ignoreNotice(void*, const char*) {}

}  // namespace

bool PgStore::isConnectionString(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::string PgStore::describe(const std::string& db) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(db.c_str(), &err);
    if (!opts) {
        if (err) PQfreemem(err);
        return "PostgreSQL (a connection string that does not parse)";
    }
    std::string host, port, dbname;
    for (const PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string k = o->keyword;
        if (k == "host" || (k == "hostaddr" && host.empty())) host = o->val;
        if (k == "port") port = o->val;
        if (k == "dbname") dbname = o->val;
    }
    PQconninfoFree(opts);
    std::string s = dbname.empty() ? std::string("(the user's database)") : dbname;
    s += " on " + (host.empty() ? std::string("the local socket") : host);
    if (!port.empty()) s += ":" + port;
    return s + " (PostgreSQL)";
}

// A connection of the pool, given back when the request is done with it. A connection lost
// (the database restarted, the network failed) is made again when it is next taken: the request
// that found it lost got an error, the next one goes on.
class PgStore::Lease {
  public:
    // A session made again must be made before `deadlineMs`: one that could not is not begun.
    explicit Lease(PgStore& store, int64_t deadlineMs = INT64_MAX)
        : store_(store), c_(store.take()) {
        // An idle session is sent nothing, unless the database ended it (a restart, a
        // terminated backend): then it has said so and closed, and is made again.
        if (c_->ready && c_->pg) {
            pollfd p{PQsocket(c_->pg), POLLIN, 0};
            if (PQstatus(c_->pg) != CONNECTION_OK || poll(&p, 1, 0) != 0) c_->ready = false;
        }
        if (c_->ready) return;
        if (deadlineMs - steadyMs() < store_.options_.connectSeconds * 1000) {
            store_.giveBack(c_);
            throw StoreTimeout("no time left to reach " + store_.where_);
        }
        try {
            store_.connect(*c_);
            store_.prepareAll(*c_);
        } catch (...) {
            store_.giveBack(c_);
            throw;
        }
    }
    ~Lease() {
        if (!c_->pg || PQstatus(c_->pg) != CONNECTION_OK) c_->ready = false;
        store_.giveBack(c_);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* get() const { return c_->pg; }
    Conn& conn() const { return *c_; }

  private:
    PgStore& store_;
    Conn* c_;
};

PgStore::PgStore(const std::string& connection, const StoreOptions& options, int connections)
    : connection_(connection), where_(describe(connection)), options_(options) {
    for (int i = 0; i < connections; ++i)
        all_.push_back(std::make_unique<Conn>());
    try {
        connect(*all_[0]);
        migrate(*all_[0]);
        for (auto& c : all_) {
            if (!c->pg) connect(*c);
            prepareAll(*c);
        }
    } catch (...) {
        for (auto& c : all_)
            PQfinish(c->pg);
        throw;
    }
    for (auto& c : all_)
        idle_.push_back(c.get());
}

PgStore::~PgStore() {
    for (auto& c : all_)
        PQfinish(c->pg);
    PQfinish(pinger_.pg);
}

void PgStore::connect(Conn& c) {
    if (c.pg) {
        PQreset(c.pg);
    } else {
        // The connection string comes last, so that what it says wins over these defaults.
        // The statement timeout ends what the database works on too long; the server's own
        // wait (call) ends what it never answers, a database stopped or cut off.
        const std::string timeout = std::to_string(options_.connectSeconds);
        const std::string statement =
            "-c statement_timeout=" + std::to_string(options_.statementMs);
        const char* keys[] = {"connect_timeout", "client_encoding", "fallback_application_name",
                              "options",         "dbname",          nullptr};
        const char* values[] = {timeout.c_str(),     "UTF8", "korvane-ranking", statement.c_str(),
                                connection_.c_str(), nullptr};
        c.pg = PQconnectdbParams(keys, values, 1);
    }
    if (!c.pg) throw StoreError("cannot reach " + where_ + ": no memory");
    if (PQstatus(c.pg) != CONNECTION_OK)
        throw StoreError("cannot reach " + where_ + ": " + errorOf(c.pg, nullptr));
    PQsetNoticeProcessor(c.pg, ignoreNotice, nullptr);
    c.ready = false;
}

void PgStore::migrate(Conn& c) {
    PGconn* pg = c.pg;
    const Result enc = exec(pg, "SHOW server_encoding");
    if (std::string(PQgetvalue(enc.get(), 0, 0)) != "UTF8")
        throw StoreError(where_ + ": the database's encoding is not UTF8");
    exec(pg, "BEGIN");
    try {
        // One process at a time, however many start together; the lock ends with the
        // transaction, and the tables change all together or not at all.
        const std::string lock = std::string("SELECT pg_advisory_xact_lock(") + kLockClass + ", 0)";
        exec(pg, lock.c_str());
        exec(pg, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
        const Result v = exec(pg, "SELECT coalesce(max(version), 0) FROM schema_version");
        const int64_t have = toInt(v.get(), 0, 0);
        if (have > kSchemaVersion)
            throw StoreError(where_ + ": the tables are of a newer server (version " +
                             std::to_string(have) + ")");
        for (int64_t step = have; step < kSchemaVersion; ++step)
            for (const char* sql : kMigrations[static_cast<size_t>(step)])
                exec(pg, sql);
        if (have < kSchemaVersion) {
            exec(pg, "DELETE FROM schema_version");
            const std::string set = "INSERT INTO schema_version (version) VALUES (" +
                                    std::to_string(kSchemaVersion) + ")";
            exec(pg, set.c_str());
        }
        exec(pg, "COMMIT");
    } catch (...) {
        Result(PQexec(pg, "ROLLBACK"));
        throw;
    }
}

void PgStore::prepareAll(Conn& c) {
    static const struct {
        const char* name;
        const char* sql;
        int params;
    } statements[] = {
        {"add", "SELECT entry_id, entry_created, entry_rank FROM korvane_add($1, $2, $3, $4)", 4},
        {"top", "SELECT id, name, score, created FROM entries ORDER BY score DESC, id LIMIT $1", 1},
        {"count", "SELECT n FROM entry_count", 0},
        {"allow", "SELECT korvane_allow($1, $2)", 2},
        // An entry, and its neighbours in the table's order (higher score first, the earlier
        // entry first), each with its own rank.
        {"find",
         "SELECT id, name, score, created, (SELECT 1 + count(*) FROM entries e"
         " WHERE e.score > x.score) FROM entries x WHERE id = $1",
         1},
        {"above",
         "SELECT id, name, score, created, (SELECT 1 + count(*) FROM entries e"
         " WHERE e.score > x.score) FROM entries x WHERE score > $1 OR (score = $1 AND id < $2)"
         " ORDER BY score, id DESC LIMIT $3",
         3},
        {"below",
         "SELECT id, name, score, created, (SELECT 1 + count(*) FROM entries e"
         " WHERE e.score > x.score) FROM entries x WHERE score < $1 OR (score = $1 AND id > $2)"
         " ORDER BY score DESC, id LIMIT $3",
         3},
    };
    for (const auto& s : statements)
        check(c.pg, PQprepare(c.pg, s.name, s.sql, s.params, nullptr), s.name);
    c.ready = true;
}

PgStore::Conn* PgStore::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty(); });
    Conn* c = idle_.back();
    idle_.pop_back();
    return c;
}

void PgStore::giveBack(Conn* c) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(c);
    }
    freed_.notify_one();
}

void PgStore::lose(Conn& c) {
    PQfinish(c.pg);
    c.pg = nullptr;
    c.ready = false;
}

PgStore::Answer PgStore::await(Conn& c, const char* what, int64_t deadlineMs) {
    PGconn* pg = c.pg;
    while (true) {
        const int flushed = PQflush(pg);
        if (flushed < 0 || !PQconsumeInput(pg)) break;
        if (flushed == 0 && !PQisBusy(pg)) break;
        const int64_t left = deadlineMs - steadyMs();
        if (left <= 0) {
            lose(c);
            throw StoreTimeout(std::string(what) + ": " + where_ + " did not answer in time");
        }
        pollfd p{PQsocket(pg), static_cast<short>(POLLIN | (flushed ? POLLOUT : 0)), 0};
        poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    }
    // The last result is the statement's; an error among them is the answer.
    PGresult* last = nullptr;
    for (PGresult* r; (r = PQgetResult(pg)) != nullptr;) {
        if (last && PQresultStatus(last) != PGRES_COMMAND_OK &&
            PQresultStatus(last) != PGRES_TUPLES_OK) {
            PQclear(r);
            continue;
        }
        PQclear(last);
        last = r;
    }
    return Answer(check(pg, last, what).release(), PQclear);
}

PgStore::Answer PgStore::call(Conn& c, const char* name, std::initializer_list<const char*> params,
                              int64_t deadlineMs) {
    const std::vector<const char*> values(params);
    if (!PQsendQueryPrepared(c.pg, name, static_cast<int>(values.size()), values.data(), nullptr,
                             nullptr, 0))
        throw StoreError(std::string(name) + ": " + errorOf(c.pg, nullptr));
    return await(c, name, deadlineMs);
}

PgStore::Answer PgStore::simple(Conn& c, const char* sql, int64_t deadlineMs) {
    if (!PQsendQuery(c.pg, sql)) throw StoreError(std::string(sql) + ": " + errorOf(c.pg, nullptr));
    return await(c, sql, deadlineMs);
}

// For a statement that may run twice: when the connection turns out lost (the database
// restarted, the network failed), once more on a connection made again, so that a restart of
// the database costs no page. An entry is not run twice: whether a lost one was committed is
// not known. A statement that took too long is not tried again either.
template <class F>
auto PgStore::retried(F f) {
    for (int attempt = 0;; ++attempt) {
        Lease pg(*this);
        try {
            return f(pg.conn());
        } catch (const StoreTimeout&) {
            throw;
        } catch (const StoreError&) {
            if (attempt > 0 || (pg.conn().pg && PQstatus(pg.conn().pg) == CONNECTION_OK)) throw;
        }
    }
}

void PgStore::ping() {
    std::lock_guard lock(pingMutex_);
    const int64_t deadline = steadyMs() + options_.statementMs;
    if (!pinger_.pg || PQstatus(pinger_.pg) != CONNECTION_OK) {
        lose(pinger_);
        connect(pinger_);
    }
    simple(pinger_, "SELECT 1", deadline);
}

Row PgStore::add(const Entry& entry, int64_t now, int64_t window, int64_t deadlineMs) {
    const std::string score = std::to_string(entry.score), at = std::to_string(now),
                      win = std::to_string(window);
    Lease pg(*this, deadlineMs);
    Conn& c = pg.conn();
    // In a transaction of its own, committed only while there is time to hear that it was:
    // a session given up on before COMMIT stores nothing, whenever the database wakes up.
    simple(c, "BEGIN", deadlineMs);
    Answer r(nullptr, PQclear);
    try {
        r = call(c, "add", {score.c_str(), entry.name.c_str(), at.c_str(), win.c_str()},
                 deadlineMs);
        if (PQntuples(r.get()) != 1) throw StoreError("cannot store an entry: no row");
    } catch (const StoreTimeout&) {
        throw;  // the session is closed: its transaction ends with it
    } catch (const StoreError&) {
        // The session goes back to the pool, and not in a failed transaction.
        if (c.pg) PQclear(PQexec(c.pg, "ROLLBACK"));
        throw;
    }
    if (deadlineMs - steadyMs() < options_.statementMs / 4) {
        lose(c);
        throw StoreTimeout("no time left to commit an entry");
    }
    try {
        simple(c, "COMMIT", deadlineMs);
    } catch (const StoreTimeout&) {
        throw StoreInDoubt("the database did not confirm an entry's commit in time");
    }
    Row row;
    row.score = entry.score;
    row.name = entry.name;
    row.id = toInt(r.get(), 0, 0);
    row.created = toInt(r.get(), 0, 1);
    row.rank = toInt(r.get(), 0, 2);
    // Within the same second a new entry and a reload look alike; a reload is rare.
    row.reload = row.created != now;
    return row;
}

std::vector<Row> PgStore::top(int limit) {
    const std::string n = std::to_string(limit);
    const int64_t deadline = steadyMs() + options_.statementMs;
    const Answer r = retried([&](Conn& c) { return call(c, "top", {n.c_str()}, deadline); });
    std::vector<Row> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        Row row;
        row.id = toInt(r.get(), i, 0);
        row.name.assign(PQgetvalue(r.get(), i, 1), static_cast<size_t>(PQgetlength(r.get(), i, 1)));
        row.score = static_cast<int32_t>(toInt(r.get(), i, 2));
        row.created = toInt(r.get(), i, 3);
        // Equal scores share a rank; the next score ranks by the entries above it.
        row.rank = !rows.empty() && rows.back().score == row.score
                       ? rows.back().rank
                       : static_cast<int64_t>(rows.size()) + 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

int64_t PgStore::count() {
    const int64_t deadline = steadyMs() + options_.statementMs;
    const Answer r = retried([&](Conn& c) { return call(c, "count", {}, deadline); });
    if (PQntuples(r.get()) != 1) throw StoreError("cannot count the entries: no row");
    return toInt(r.get(), 0, 0);
}

bool PgStore::allow(const std::string& address, int perMinute) {
    if (perMinute <= 0) return true;
    const std::string n = std::to_string(perMinute);
    const int64_t deadline = steadyMs() + options_.statementMs;
    const Answer r = retried([&](Conn& c) {
        return call(c, "allow", {address.c_str(), n.c_str()}, deadline);
    });
    return PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
}

// Rows of a statement that selects id, name, score, created and the rank.
std::vector<Row> PgStore::rankedRows(const PGresult* r) {
    std::vector<Row> rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        Row row;
        row.id = toInt(r, i, 0);
        row.name.assign(PQgetvalue(r, i, 1), static_cast<size_t>(PQgetlength(r, i, 1)));
        row.score = static_cast<int32_t>(toInt(r, i, 2));
        row.created = toInt(r, i, 3);
        row.rank = toInt(r, i, 4);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<Row> PgStore::find(int64_t id) {
    const std::string key = std::to_string(id);
    const int64_t deadline = steadyMs() + options_.statementMs;
    const Answer r = retried([&](Conn& c) { return call(c, "find", {key.c_str()}, deadline); });
    std::vector<Row> rows = rankedRows(r.get());
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::vector<Row> PgStore::around(const Row& row, int each) {
    const std::string score = std::to_string(row.score), id = std::to_string(row.id),
                      n = std::to_string(each);
    const int64_t deadline = steadyMs() + options_.statementMs;
    const auto near = [&](const char* which) {
        const Answer r = retried([&](Conn& c) {
            return call(c, which, {score.c_str(), id.c_str(), n.c_str()}, deadline);
        });
        return rankedRows(r.get());
    };
    const std::vector<Row> above = near("above"), below = near("below");
    std::vector<Row> rows(above.rbegin(), above.rend());
    rows.push_back(row);
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
}

}  // namespace korvane::ranking
