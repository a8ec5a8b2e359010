// The ranking on PostgreSQL: a real PostgreSQL 15 in a scratch folder (an unprivileged user, a
// Unix socket only, stopped at the end however the test ends), two server processes on it
// taking entries at once, and what must hold across them: one ranking, each answered entry
// stored once, the reload rule, the rate limit, and no answered entry lost to a SIGKILL.
// Also the table made and migrated on start, for SQLite too.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/prctl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>

#include "PgStore.h"
#include "server_support.h"

namespace korvane::servertest {
namespace {

const std::string kPgBin = "/usr/lib/postgresql/15/bin/";

// An answer that says the entry is stored: the page itself, or a redirect to it.
bool stored(int status) {
    return status >= 200 && status < 400;
}

// PostgreSQL in a folder of its own. As root it runs as `nobody`: PostgreSQL refuses root.
class PgCluster {
  public:
    PgCluster() {
        std::vector<std::string> as;
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("nobody");
            if (!pw || chown(dir_.path().c_str(), pw->pw_uid, pw->pw_gid) != 0)
                throw std::runtime_error("cannot hand the scratch folder to nobody");
            as = {"runuser", "-u", "nobody", "--"};
        }
        as_ = as;
        guard();
        const std::string out = dir_ / "initdb.out";
        if (run({kPgBin + "initdb", "-D", data(), "-A", "trust", "-U", "korvane", "-E", "UTF8",
                 "--locale=C.UTF-8", "--no-sync"},
                out) != 0)
            throw std::runtime_error("initdb failed: " + readFile(out));
        // Only the socket in the folder; no TCP. fsync off: this tests the ranking server,
        // not the disk, on a machine shared with other work.
        if (run({kPgBin + "pg_ctl", "-D", data(), "-l", dir_ / "postgres.log", "-w", "-o",
                 "-k " + dir_.path() + " -c listen_addresses= -c fsync=off", "start"},
                out) != 0)
            throw std::runtime_error("PostgreSQL did not start: " +
                                     readFile(dir_ / "postgres.log"));
        started_ = true;
    }
    ~PgCluster() {
        if (started_)
            run({kPgBin + "pg_ctl", "-D", data(), "-m", "fast", "-w", "stop"}, dir_ / "stop.out");
        if (guard_ > 0) {
            kill(guard_, SIGKILL);
            waitpid(guard_, nullptr, 0);
        }
    }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // With a password the trust rule ignores: the logs must never show it.
    std::string url(const std::string& db = "postgres") const {
        return "postgresql://korvane:hunter2secret@/" + db + "?host=" + dir_.path();
    }
    const TempDir& dir() const { return dir_; }
    bool restart() const {
        return run({kPgBin + "pg_ctl", "-D", data(), "-m", "fast", "-w", "restart", "-l",
                    dir_ / "postgres.log", "-o",
                    "-k " + dir_.path() + " -c listen_addresses= -c fsync=off"},
                   dir_ / "restart.out") == 0;
    }

    // Sends `sig` to the postmaster and every process it started: SIGSTOP stops the whole
    // database as a hung machine would, SIGCONT wakes it.
    void signalAll(int sig) const {
        const std::string pidFile = readFile(data() + "/postmaster.pid");
        const pid_t master = std::atoi(pidFile.c_str());
        ASSERT_GT(master, 0);
        kill(master, sig);
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string stat = readFile(e.path().string() + "/stat");
            const auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            int parent = 0;
            char state = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
                parent == master)
                kill(std::atoi(name.c_str()), sig);
        }
    }

    // A query of the test's own, the first column of each row.
    std::vector<std::string> query(const std::string& db, const std::string& sql) const {
        PGconn* pg = PQconnectdb(url(db).c_str());
        std::vector<std::string> rows;
        PGresult* r = PQexec(pg, sql.c_str());
        const bool ok =
            PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
        for (int i = 0; ok && i < PQntuples(r); ++i)
            rows.emplace_back(PQgetvalue(r, i, 0));
        const std::string err = PQerrorMessage(pg);
        PQclear(r);
        PQfinish(pg);
        if (!ok) throw std::runtime_error(sql + ": " + err);
        return rows;
    }

  private:
    std::string data() const { return dir_ / "data"; }
    int run(std::vector<std::string> argv, const std::string& out) const {
        argv.insert(argv.begin(), as_.begin(), as_.end());
        return runProgram(argv, out, out);
    }
    // A process that stops PostgreSQL and removes the folder if the test dies before its end
    // (a crash, a timeout); once more a little later, if it died while PostgreSQL started.
    // Forked while the test has one thread, so it may do as it likes.
    void guard() {
        const pid_t parent = getpid();
        guard_ = fork();
        if (guard_ != 0) return;
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGUSR1);
        int sig = 0;
        if (getppid() == parent) sigwait(&set, &sig);
        // The signal may come again (when a reaper the guard was handed to ends): no longer.
        prctl(PR_SET_PDEATHSIG, 0);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (run({kPgBin + "pg_ctl", "-D", data(), "-m", "immediate", "-w", "stop"},
                    "/dev/null") == 0)
                break;
            sleep(5);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_.path(), ec);
        _exit(0);
    }

    TempDir dir_;
    std::vector<std::string> as_;
    bool started_ = false;
    pid_t guard_ = -1;
};

// korvane-ranking on a free loopback port; started, then waited for, so that two can start
// (and migrate) at once.
class Instance {
  public:
    Instance(const std::string& db, const std::string& config, const std::string& log,
             std::vector<std::string> extra)
        : log_(log) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> argv = {KORVANE_RANKING_BIN, "--db",     db,    "--listen",
                                         "127.0.0.1:0",       "--config", config};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        const int logFd = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // Forked by hand: it dies with the test, should the test die first.
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            dup2(logFd, 2);
            close(out[0]);
            execv(args[0], args.data());
            _exit(127);
        }
        const int rc = pid_ > 0 ? 0 : errno;
        close(logFd);
        close(out[1]);
        out_ = out[0];
        if (rc != 0) throw std::runtime_error("cannot start the server");
    }
    ~Instance() {
        if (out_ >= 0) close(out_);
        stop(SIGTERM);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Waits for the address line; returns false if the server ended first.
    bool ready() {
        std::string line;
        char c;
        while (read(out_, &c, 1) == 1 && c != '\n')
            line += c;
        close(out_);
        out_ = -1;
        const auto colon = line.rfind(':');
        if (line.rfind("address = ", 0) != 0 || colon == std::string::npos) return false;
        port_ = std::atoi(line.c_str() + colon + 1);
        return true;
    }
    int stop(int sig) {
        if (pid_ <= 0) return -1;
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int port() const { return port_; }
    std::string log() const { return readFile(log_); }

  private:
    pid_t pid_ = 0;
    int out_ = -1;
    int port_ = 0;
    std::string log_;
};

class RankingOnPostgres : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { pg_ = new PgCluster(); }
    static void TearDownTestSuite() {
        delete pg_;
        pg_ = nullptr;
    }
    // Each test on a database of its own, made empty: the servers make the tables.
    void SetUp() override {
        ASSERT_NE(pg_, nullptr);
        writeFile(config(), kSettings);
        db_ = "t" + std::to_string(++databases_);
        pg_->query("postgres", "CREATE DATABASE " + db_);
    }
    std::vector<std::string> query(const std::string& sql) const { return pg_->query(db_, sql); }
    std::string config() const { return dir_ / "ranking.cfg"; }

    // Two servers on the one database, started at once.
    void startTwo(const std::vector<std::string>& extra) {
        a_ = std::make_unique<Instance>(pg_->url(db_), config(), dir_ / "a.log", extra);
        b_ = std::make_unique<Instance>(pg_->url(db_), config(), dir_ / "b.log", extra);
        ASSERT_TRUE(a_->ready()) << a_->log();
        ASSERT_TRUE(b_->ready()) << b_->log();
    }

    // The stored entries: name -> how many rows hold it.
    std::map<std::string, int> storedNames() const {
        std::map<std::string, int> names;
        for (const std::string& n : query("SELECT name FROM entries"))
            ++names[n];
        return names;
    }

    static PgCluster* pg_;
    static int databases_;
    std::string db_;
    TempDir dir_;
    std::unique_ptr<Instance> a_, b_;
};

PgCluster* RankingOnPostgres::pg_ = nullptr;
int RankingOnPostgres::databases_ = 0;

struct Sent {
    std::string name;
    int status;
};

// `clients` threads each send `each` new entries, every other one to the second server, and
// stop early once `stop` is set.
std::vector<Sent> sendEntries(const std::vector<int>& ports, int clients, int each,
                              const std::atomic<bool>& stop, std::atomic<int>& answered) {
    std::mutex mutex;
    std::vector<Sent> sent;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            std::mt19937 random(static_cast<unsigned>(c) + 1);
            for (int i = 0; i < each && !stop; ++i) {
                const std::string name = "c" + std::to_string(c) + "n" + std::to_string(i);
                const int score = static_cast<int>(random() % 100000);
                const int port = ports[static_cast<size_t>(i + c) % ports.size()];
                const Reply r = rawGet(port, "/ranking?" + entryQuery(score, name));
                if (stored(r.status)) ++answered;
                std::lock_guard lock(mutex);
                sent.push_back({name, r.status});
            }
        });
    }
    for (auto& t : threads)
        t.join();
    return sent;
}

std::vector<std::string> jsonNames(const std::string& json) {
    static const std::regex name("\"name\":\"([^\"]*)\"");
    std::vector<std::string> names;
    for (std::sregex_iterator i(json.begin(), json.end(), name), end; i != end; ++i)
        names.push_back((*i)[1].str());
    return names;
}

TEST_F(RankingOnPostgres, TwoServersKeepOneRanking) {
    startTwo({"--rate-limit", "0"});
    EXPECT_EQ(query("SELECT version FROM schema_version"), std::vector<std::string>{"1"});

    // A reload reaching both servers at once is one entry.
    {
        std::vector<std::thread> reloads;
        std::atomic<int> ok{0};
        for (int i = 0; i < 16; ++i)
            reloads.emplace_back([&, i] {
                const int port = (i % 2 ? b_ : a_)->port();
                ok += stored(rawGet(port, "/ranking?" + entryQuery(77777, "reload")).status);
            });
        for (auto& t : reloads)
            t.join();
        EXPECT_EQ(ok, 16);
        EXPECT_EQ(storedNames()["reload"], 1);
    }

    const std::atomic<bool> never{false};
    std::atomic<int> answered{0};
    const std::vector<Sent> sent = sendEntries({a_->port(), b_->port()}, 6, 500, never, answered);
    const std::map<std::string, int> names = storedNames();
    int ok = 0;
    for (const Sent& s : sent) {
        EXPECT_TRUE(stored(s.status)) << s.name << " got " << s.status;
        if (stored(s.status)) {
            ++ok;
            EXPECT_EQ(names.count(s.name) ? names.at(s.name) : 0, 1) << s.name;
        }
    }
    EXPECT_EQ(ok, 3000);
    EXPECT_EQ(names.size(), 3001u);
    EXPECT_EQ(query("SELECT count(*) FROM entries"), query("SELECT n::text FROM entry_count"));

    // Both servers show the same table, and it is the database's.
    const Reply ja = rawGet(a_->port(), "/ranking.json"), jb = rawGet(b_->port(), "/ranking.json");
    ASSERT_EQ(ja.status, 200);
    ASSERT_EQ(jb.status, 200);
    EXPECT_EQ(ja.body, jb.body);
    EXPECT_NE(ja.body.find("3001"), std::string::npos);  // the total
    EXPECT_EQ(jsonNames(ja.body),
              query("SELECT name FROM entries ORDER BY score DESC, id LIMIT 100"));
    EXPECT_EQ(rawGet(a_->port(), "/ranking").body, rawGet(b_->port(), "/ranking").body);

    // The logs name the database, never the password.
    for (const std::string& log : {a_->log(), b_->log()}) {
        EXPECT_EQ(log.find("hunter2secret"), std::string::npos) << log;
        EXPECT_NE(log.find(db_ + " on " + pg_->dir().path()), std::string::npos) << log;
    }
}

TEST_F(RankingOnPostgres, TheRateLimitHoldsAcrossServers) {
    startTwo({"--rate-limit", "5"});
    std::vector<std::thread> threads;
    std::atomic<int> ok{0}, limited{0};
    for (int i = 0; i < 32; ++i)
        threads.emplace_back([&, i] {
            const int port = (i % 2 ? b_ : a_)->port();
            const Reply r = rawGet(port, "/ranking?" + entryQuery(i, "r" + std::to_string(i)));
            if (stored(r.status)) ++ok;
            if (r.status == 429) ++limited;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok, 5);
    EXPECT_EQ(limited, 27);
    EXPECT_EQ(storedNames().size(), 5u);
    // The plain page is not an entry and is never limited.
    EXPECT_EQ(rawGet(a_->port(), "/ranking").status, 200);
    EXPECT_EQ(rawGet(b_->port(), "/ranking").status, 200);
}

TEST_F(RankingOnPostgres, SigkillOfOneServerLosesNoAnsweredEntry) {
    startTwo({"--rate-limit", "0"});
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<Sent> sent;
    std::thread load([&] { sent = sendEntries({a_->port(), b_->port()}, 4, 400, stop, answered); });
    while (answered < 300)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(a_->stop(SIGKILL), 128 + SIGKILL);
    const int atKill = answered;
    load.join();

    EXPECT_GT(answered, atKill) << "the other server went on";
    const std::map<std::string, int> names = storedNames();
    for (const Sent& s : sent) {
        if (stored(s.status)) {
            EXPECT_EQ(names.count(s.name) ? names.at(s.name) : 0, 1) << s.name;
        }
    }
    for (const auto& [name, n] : names)
        EXPECT_EQ(n, 1) << name;
    EXPECT_EQ(query("SELECT count(*) FROM entries"), query("SELECT n::text FROM entry_count"));

    // Started again on the tables as they are: nothing to migrate, the same ranking.
    a_ = std::make_unique<Instance>(pg_->url(db_), config(), dir_ / "a2.log",
                                    std::vector<std::string>{});
    ASSERT_TRUE(a_->ready()) << a_->log();
    const Reply ja = rawGet(a_->port(), "/ranking.json"), jb = rawGet(b_->port(), "/ranking.json");
    EXPECT_EQ(ja.status, 200);
    EXPECT_EQ(ja.body, jb.body);
    EXPECT_EQ(query("SELECT version FROM schema_version"), std::vector<std::string>{"1"});
}

TEST_F(RankingOnPostgres, ARestartOfTheDatabaseCostsNoRequest) {
    startTwo({"--rate-limit", "0"});
    // Every connection of both servers in use once.
    std::vector<std::thread> warm;
    for (int i = 0; i < 16; ++i)
        warm.emplace_back([&, i] { rawGet((i % 2 ? b_ : a_)->port(), "/ranking"); });
    for (auto& t : warm)
        t.join();
    ASSERT_TRUE(pg_->restart());
    // At once, so that every connection of the pools is taken again.
    std::atomic<int> pages{0}, entries{0};
    std::vector<std::thread> after;
    for (int i = 0; i < 12; ++i)
        after.emplace_back([&, i] {
            const int port = (i % 2 ? b_ : a_)->port();
            entries += stored(
                rawGet(port, "/ranking?" + entryQuery(i, "after" + std::to_string(i))).status);
            pages += rawGet(port, "/ranking").status == 200;
        });
    for (auto& t : after)
        t.join();
    EXPECT_EQ(pages, 12);
    EXPECT_EQ(entries, 12);
    EXPECT_EQ(storedNames().size(), 12u);
}

// The database stopped (SIGSTOP) for 20 s under entry load: the style sheet and /healthz
// answer within a second throughout, entries get 503 within their deadline, and after SIGCONT
// everything works again without a restart; no answered entry is lost or doubled.
TEST_F(RankingOnPostgres, AStoppedDatabaseStallsNothingElse) {
    startTwo({"--rate-limit", "0"});
    const int port = a_->port();
    ASSERT_EQ(rawGet(port, "/ranking?" + entryQuery(1, "before")).status, 303);
    ASSERT_EQ(rawGet(port, "/ranking").status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_EQ(rawGet(port, "/healthz").status, 200);

    pg_->signalAll(SIGSTOP);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<Sent> sent;
    std::atomic<int64_t> slowestEntryMs{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 6; ++c)
        clients.emplace_back([&, c] {
            for (int i = 0; !stop; ++i) {
                const std::string name = "s" + std::to_string(c) + "-" + std::to_string(i);
                const auto t0 = std::chrono::steady_clock::now();
                const Reply r = rawGet(port, "/ranking?" + entryQuery(i, name));
                const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - t0)
                                       .count();
                slowestEntryMs = std::max<int64_t>(slowestEntryMs, ms);
                // An answer that says the commit was asked for but not confirmed: either way.
                const bool doubt = r.body.find("may have been stored") != std::string::npos;
                std::lock_guard lock(mutex);
                sent.push_back({name, doubt ? -1 : r.status});
            }
        });
    int64_t slowestMs = 0;
    int unhealthy = 0, quick = 0;
    const auto begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(20)) {
        for (const char* path : {"/ranking.css", "/healthz"}) {
            const auto t0 = std::chrono::steady_clock::now();
            const Reply r = rawGet(port, path);
            slowestMs =
                std::max<int64_t>(slowestMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - t0)
                                                 .count());
            if (path == std::string("/healthz"))
                unhealthy += r.status == 503;
            else
                quick += r.status == 200;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The table as last read, said to be old, at once.
    const auto t0 = std::chrono::steady_clock::now();
    const Reply stale = rawGet(port, "/ranking.json");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(stale.status, 200);
    EXPECT_NE(stale.body.find("\"stale\":true"), std::string::npos) << stale.body;
    EXPECT_NE(stale.body.find("\"name\":\"before\""), std::string::npos) << stale.body;
    stop = true;
    for (auto& t : clients)
        t.join();
    pg_->signalAll(SIGCONT);
    std::cout << "stopped database: slowest style sheet or health " << slowestMs
              << " ms, unhealthy " << unhealthy << " times, slowest entry " << slowestEntryMs
              << " ms, " << sent.size() << " entries sent\n";
    EXPECT_LT(slowestMs, 1000);
    EXPECT_GT(unhealthy, 50);
    EXPECT_GT(quick, 80);
    EXPECT_LT(slowestEntryMs, 6500);
    int refused = 0;
    for (const Sent& s : sent) {
        EXPECT_TRUE(s.status == 503 || s.status == -1) << s.name << " got " << s.status;
        refused += s.status == 503;
    }
    EXPECT_GT(refused, 0);

    // Awake again: without a restart, everything works, and what was refused is not stored.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(rawGet(port, "/ranking?" + entryQuery(2, "after")).status, 303);
    EXPECT_EQ(rawGet(port, "/ranking").status, 200);
    EXPECT_EQ(rawGet(port, "/healthz").status, 200);
    const std::map<std::string, int> names = storedNames();
    for (const Sent& s : sent)
        if (s.status == 503) {
            EXPECT_EQ(names.count(s.name), 0u) << s.name << " refused but stored";
        }
    for (const auto& [name, n] : names)
        EXPECT_EQ(n, 1) << name;
    EXPECT_EQ(names.count("before"), 1u);
    EXPECT_EQ(names.count("after"), 1u);
}

// A file from before the version table: its entries are kept, the version recorded.
TEST(StoreMigration, AnOlderSqliteFileIsBroughtUpToDate) {
    TempDir dir;
    const std::string db = dir / "old.sqlite";
    sqlite3* s = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &s), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(s,
                           "CREATE TABLE entries (id INTEGER PRIMARY KEY, score INTEGER NOT NULL,"
                           " name TEXT NOT NULL, created INTEGER NOT NULL);"
                           "INSERT INTO entries (score, name, created) VALUES (42, 'old', 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(s);
    for (int start = 0; start < 2; ++start) {
        const auto store = ranking::openStore(db);
        EXPECT_EQ(store->count(), 1);
        ASSERT_EQ(store->top(10).size(), 1u);
        EXPECT_EQ(store->top(10)[0].name, "old");
        EXPECT_FALSE(store->sharesRateLimit());
    }
    ASSERT_EQ(sqlite3_open(db.c_str(), &s), SQLITE_OK);
    sqlite3_stmt* v = nullptr;
    sqlite3_prepare_v2(s, "SELECT group_concat(version) FROM schema_version", -1, &v, nullptr);
    ASSERT_EQ(sqlite3_step(v), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(v, 0)), "1");
    sqlite3_finalize(v);
    sqlite3_close(s);
}

TEST(StoreMigration, ConnectionStringsAreLoggedWithoutTheirSecrets) {
    using ranking::Store;
    const struct {
        std::string db, shown;
    } cases[] = {
        {"postgresql://rank:pw-9f@db.example:5433/ranking?sslmode=require",
         "ranking on db.example:5433 (PostgreSQL)"},
        {"postgres://rank:pw-9f@db.example/ranking", "ranking on db.example (PostgreSQL)"},
        {"postgresql:///ranking?host=/run/postgresql&password=pw-9f",
         "ranking on /run/postgresql (PostgreSQL)"},
        {"postgresql://rank:pw-9f@[", "PostgreSQL (a connection string that does not parse)"},
        {"data/ranking.sqlite", "data/ranking.sqlite"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Store::describe(c.db), c.shown) << c.db;
        EXPECT_EQ(Store::describe(c.db).find("pw-9f"), std::string::npos);
    }
    // Nothing listens there: the error names the place, never the password.
    try {
        ranking::openStore("postgresql://rank:pw-9f@/ranking?host=/nonexistent&connect_timeout=2");
        ADD_FAILURE() << "connected to nothing";
    } catch (const ranking::StoreError& e) {
        EXPECT_EQ(std::string(e.what()).find("pw-9f"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("ranking on /nonexistent"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace korvane::servertest
