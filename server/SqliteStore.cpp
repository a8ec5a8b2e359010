/*
 * Keeps the ranking in one SQLite file through a single connection. The constructor opens the
 * file, turns on WAL and full sync, migrates the tables in a write transaction, prepares each
 * statement once and caches the entry count. Every method locks mutex_ and wraps each statement in
 * Use, which resets it however the use ends; add finds or inserts inside BEGIN IMMEDIATE, so a
 * reload within the window returns the row already stored. count answers from the cached entries_
 * without a query.
 */
#include "SqliteStore.h"

#include <chrono>
#include <thread>

#include "Util.h"

namespace korvane::ranking {

namespace {

// The schema this code writes; a file marked with a higher version is refused.
constexpr int64_t kSchemaVersion = 1;

// Resets a statement and its bindings when a use of it ends, however it ends.
class Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

  private:
    sqlite3_stmt* s_;
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path, const StoreOptions& options) : options_(options) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open can still leave a handle carrying the error message; a null handle means
        // SQLite could not allocate one.
        std::string msg = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "no memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(msg);
    }
    try {
        // Another writer on the file (a second server, a backup) is waited for, but never
        // longer than a request may take.
        sqlite3_busy_timeout(db_, static_cast<int>(options_.statementMs));
        // WAL: readers never wait for the writer. FULL: an entry answered as stored survives
        // a power cut too, not only a crash of the server.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        migrate();
        // Prepared after migrate, since they name the entries table that migrate creates.
        begin_ = prepare("BEGIN IMMEDIATE");
        commit_ = prepare("COMMIT");
        rollback_ = prepare("ROLLBACK");
        findRecent_ = prepare(
            "SELECT id, created FROM entries WHERE score = ?1 AND name = ?2 AND created >= ?3"
            " ORDER BY id DESC LIMIT 1");
        insert_ = prepare("INSERT INTO entries (score, name, created) VALUES (?1, ?2, ?3)");
        rank_ = prepare("SELECT 1 + count(*) FROM entries WHERE score > ?1");
        top_ = prepare(
            "SELECT id, name, score, created FROM entries ORDER BY score DESC, id LIMIT ?1");
        count_ = prepare("SELECT count(*) FROM entries");
        find_ = prepare("SELECT id, name, score, created FROM entries WHERE id = ?1");
        // The neighbours in the table's order: higher score first, the earlier entry first.
        above_ = prepare(
            "SELECT id, name, score, created FROM entries WHERE score > ?1 OR (score = ?1 AND"
            " id < ?2) ORDER BY score, id DESC LIMIT ?3");
        below_ = prepare(
            "SELECT id, name, score, created FROM entries WHERE score < ?1 OR (score = ?1 AND"
            " id > ?2) ORDER BY score DESC, id LIMIT ?3");
        // The count read once here is then kept up to date by add.
        Use use(count_.get());
        if (sqlite3_step(count_.get()) != SQLITE_ROW) fail("cannot count the entries");
        entries_ = sqlite3_column_int64(count_.get(), 0);
    } catch (...) {
        // A constructor that throws gets no destructor call, so statements and connection are
        // released here before rethrowing.
        close();
        throw;
    }
}

// The tables, made or brought up to date in one write transaction: a second server starting
// on the same file at once waits for it, then finds them made.
void SqliteStore::migrate() {
    // IMMEDIATE takes the write lock at once, so two servers starting together migrate one after
    // the other.
    exec("BEGIN IMMEDIATE");
    try {
        exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int64_t have = 0;
        {
            // max over an empty table is NULL, so coalesce makes a new file read as version 0.
            Stmt v = prepare("SELECT coalesce(max(version), 0) FROM schema_version");
            if (sqlite3_step(v.get()) != SQLITE_ROW) fail("cannot read the schema version");
            have = sqlite3_column_int64(v.get(), 0);
        }
        if (have > kSchemaVersion)
            throw StoreError("the tables are of a newer server (version " + std::to_string(have) +
                             ")");
        if (have < 1) {
            // A file from before the version table already has these: IF NOT EXISTS.
            exec(
                "CREATE TABLE IF NOT EXISTS entries ("
                " id INTEGER PRIMARY KEY,"
                " score INTEGER NOT NULL CHECK (score BETWEEN 0 AND 2147483647),"
                " name TEXT NOT NULL CHECK (length(name) <= 20),"
                " created INTEGER NOT NULL)");
            exec("CREATE INDEX IF NOT EXISTS entries_by_score ON entries (score, name, created)");
        }
        if (have < kSchemaVersion) {
            // The version table ends with exactly one row.
            exec("DELETE FROM schema_version");
            exec("INSERT INTO schema_version (version) VALUES (1)");
        }
        exec("COMMIT");
    } catch (...) {
        // The rollback's own result is ignored; the first error is the one rethrown.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SqliteStore::~SqliteStore() {
    close();
}

void SqliteStore::close() {
    // Statements first: a connection with statements left open does not close.
    for (Stmt* s : {&begin_, &commit_, &rollback_, &findRecent_, &insert_, &rank_, &top_, &count_,
                    &find_, &above_, &below_})
        s->reset();
    sqlite3_close(db_);
    db_ = nullptr;
}

// Always throws, appending SQLite's message for the connection's last error.
void SqliteStore::fail(const char* what) {
    throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

SqliteStore::Stmt SqliteStore::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        fail("cannot prepare a statement");
    return Stmt(s);
}

void SqliteStore::exec(const char* sql) {
    Stmt s = prepare(sql);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(sql);
}

// One more than the count of higher scores: for 90, 80, 80, 70 each 80 ranks 2 and the 70 ranks 4.
// Callers already hold mutex_.
int64_t SqliteStore::rankOf(int32_t score) {
    Use use(rank_.get());
    sqlite3_bind_int64(rank_.get(), 1, score);
    if (sqlite3_step(rank_.get()) != SQLITE_ROW) fail("cannot rank an entry");
    return sqlite3_column_int64(rank_.get(), 0);
}

// Runs the count query, throwing if it yields no row.
void SqliteStore::ping() {
    std::lock_guard lock(mutex_);
    Use use(count_.get());
    if (sqlite3_step(count_.get()) != SQLITE_ROW) fail("cannot count the entries");
}

Row SqliteStore::add(const Entry& entry, int64_t now, int64_t window, int64_t deadlineMs) {
    std::unique_lock lock(mutex_, std::defer_lock);
    // Another request's entry holds the connection: wait for it within this one's time.
    while (!lock.try_lock()) {
        if (steadyMs() >= deadlineMs) throw StoreTimeout("the table was busy too long");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Row row;
    row.score = entry.score;
    row.name = entry.name;
    {
        // The file's write lock, waited for until the deadline; nothing is written before it.
        const int64_t left = deadlineMs - steadyMs();
        if (left <= 0) throw StoreTimeout("no time left to store an entry");
        // The busy timeout is the time left only while BEGIN waits, then set back to the statement
        // limit.
        sqlite3_busy_timeout(db_, static_cast<int>(left));
        Use use(begin_.get());
        const int rc = sqlite3_step(begin_.get());
        sqlite3_busy_timeout(db_, static_cast<int>(options_.statementMs));
        // SQLITE_BUSY here means the write lock never came, so nothing was written.
        if (rc == SQLITE_BUSY) throw StoreTimeout("another writer held the database too long");
        if (rc != SQLITE_DONE) fail("cannot begin");
    }
    try {
        bool found = false;
        {
            Use use(findRecent_.get());
            sqlite3_bind_int64(findRecent_.get(), 1, entry.score);
            sqlite3_bind_text(findRecent_.get(), 2, entry.name.data(),
                              static_cast<int>(entry.name.size()), SQLITE_TRANSIENT);
            // Example: now 1,000 and window 30 match rows created at 970 or later; the latest
            // match is the reload.
            sqlite3_bind_int64(findRecent_.get(), 3, now - window);
            const int rc = sqlite3_step(findRecent_.get());
            if (rc == SQLITE_ROW) {
                found = true;
                row.id = sqlite3_column_int64(findRecent_.get(), 0);
                row.created = sqlite3_column_int64(findRecent_.get(), 1);
                row.reload = true;
            } else if (rc != SQLITE_DONE) {
                fail("cannot look for a reload");
            }
        }
        if (!found) {
            Use use(insert_.get());
            sqlite3_bind_int64(insert_.get(), 1, entry.score);
            sqlite3_bind_text(insert_.get(), 2, entry.name.data(),
                              static_cast<int>(entry.name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert_.get(), 3, now);
            if (sqlite3_step(insert_.get()) != SQLITE_DONE) fail("cannot store an entry");
            // With id as INTEGER PRIMARY KEY, the rowid is the new entry's id.
            row.id = sqlite3_last_insert_rowid(db_);
            row.created = now;
        }
        // Ranked inside the transaction, so the rank counts against the same rows the insert saw.
        row.rank = rankOf(entry.score);
        Use use(commit_.get());
        if (sqlite3_step(commit_.get()) != SQLITE_DONE) fail("cannot commit");
        // Only a committed new row raises the cached count; a reload leaves it.
        if (!found) ++entries_;
    } catch (...) {
        // Any failure after BEGIN rolls back, ignoring the rollback's result, and rethrows.
        Use use(rollback_.get());
        sqlite3_step(rollback_.get());
        throw;
    }
    return row;
}

std::vector<Row> SqliteStore::top(int limit) {
    std::lock_guard lock(mutex_);
    std::vector<Row> rows;
    Use use(top_.get());
    sqlite3_bind_int(top_.get(), 1, limit);
    int rc;
    while ((rc = sqlite3_step(top_.get())) == SQLITE_ROW) {
        Row r;
        r.id = sqlite3_column_int64(top_.get(), 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(top_.get(), 1));
        r.name.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(top_.get(), 1)));
        r.score = static_cast<int32_t>(sqlite3_column_int64(top_.get(), 2));
        r.created = sqlite3_column_int64(top_.get(), 3);
        // Equal scores share a rank; the next score ranks by the entries above it.
        r.rank = !rows.empty() && rows.back().score == r.score
                     ? rows.back().rank
                     : static_cast<int64_t>(rows.size()) + 1;
        rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) fail("cannot read the table");
    return rows;
}

int64_t SqliteStore::count() {
    // No query: the count from opening, plus each new row this connection committed.
    return entries_;
}

// Rows of a statement that selects id, name, score, created, each ranked on its own.
std::vector<Row> SqliteStore::readRows(sqlite3_stmt* s) {
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Row r;
        r.id = sqlite3_column_int64(s, 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        r.name.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
        r.score = static_cast<int32_t>(sqlite3_column_int64(s, 2));
        r.created = sqlite3_column_int64(s, 3);
        rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) fail("cannot read the table");
    // Ranks are filled in after reading, through rankOf's own statement, so equal scores share a
    // rank.
    for (Row& r : rows)
        r.rank = rankOf(r.score);
    return rows;
}

std::optional<Row> SqliteStore::find(int64_t id) {
    std::lock_guard lock(mutex_);
    Use use(find_.get());
    sqlite3_bind_int64(find_.get(), 1, id);
    std::vector<Row> rows = readRows(find_.get());
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::vector<Row> SqliteStore::around(const Row& row, int each) {
    std::lock_guard lock(mutex_);
    std::vector<Row> above, below;
    // above_ sorts upward from the row, so LIMIT keeps its nearest neighbours; with each 2, two
    // rows above and two below.
    for (auto [stmt, out] : {std::pair{above_.get(), &above}, std::pair{below_.get(), &below}}) {
        Use use(stmt);
        sqlite3_bind_int64(stmt, 1, row.score);
        sqlite3_bind_int64(stmt, 2, row.id);
        sqlite3_bind_int(stmt, 3, each);
        *out = readRows(stmt);
    }
    // The rows above come reversed into table order, highest first, then the row itself, then
    // those below.
    std::vector<Row> rows(above.rbegin(), above.rend());
    rows.push_back(row);
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
}

}  // namespace korvane::ranking
