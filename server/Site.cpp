/*
 * Answers the ranking site's requests in two stages. quick runs on HTTP threads and answers what
 * needs no database: health, metrics, style sheet, static files and the cached table; it returns
 * nothing when a worker must ask the database. work handles new entries, entry pages and table
 * reads there. A shared Table, swapped under tableMutex_, holds the best rows with their page and
 * JSON keyed by the entry count; checkedMs_ and healthyAt_ let quick serve it without a query.
 * Database failures give the last table marked stale, or a 503.
 */
#include "Site.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Util.h"

namespace korvane::ranking {

namespace {

// At most 18 digits keeps std::stoll within int64_t, whose largest value has 19.
bool allDigits(const std::string& s) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";

}  // namespace

Site::Site(std::string path, int64_t reloadWindow, const RankingConfig& config, Store& store,
           RateLimit& limit, const StaticFiles* web, Metrics& metrics)
    : path_(std::move(path)),
      reloadWindow_(reloadWindow),
      config_(config),
      store_(store),
      limit_(limit),
      web_(web),
      metrics_(metrics) {
    links_.table = path_;
    links_.style = path_ + ".css";
    links_.json = path_ + ".json";
    // The game link is offered only when a web folder is served.
    if (web_) links_.game = "/";
}

HttpResponse Site::page(std::string html, const char* type, const char* cache) const {
    HttpResponse res;
    res.body = std::move(html);
    res.header("Content-Type", type);
    res.header("Cache-Control", cache);
    res.header("Content-Security-Policy", kContentSecurityPolicy);
    return res;
}

HttpResponse Site::error(int status, const std::string& message) const {
    HttpResponse res = page(errorPage(status, message, links_), kHtml, "no-store");
    res.status = status;
    return res;
}

HttpResponse Site::unavailable(const std::string& message) const {
    HttpResponse res = error(503, message);
    res.header("Retry-After", "5");
    return res;
}

// A call to the database, its time counted whether it answers or not.
template <class F>
auto Site::timed(F f) {
    const int64_t t0 = steadyMs();
    struct Count {
        Metrics& m;
        int64_t t0;
        // The destructor records the time even when f throws, since unwinding runs it.
        ~Count() { m.database(steadyMs() - t0); }
    } count{metrics_, t0};
    return f();
}

void Site::checkHealth() {
    try {
        timed([&] { store_.ping(); });
        // Only a successful ping moves healthyAt_, so /healthz turns 503 once kHealthMs pass since
        // the last good one.
        healthyAt_ = steadyMs();
    } catch (const std::exception& e) {
        logLine("health: " + logEscape(e.what()));
    }
}

std::optional<HttpResponse> Site::quick(const HttpRequest& req) {
    if (req.target.size() > kMaxTarget) return error(414, "The request is too long.");
    const std::string path = req.path();
    if (path == "/healthz") {
        // healthyAt_ starts at -kHealthMs, so no check yet counts as unhealthy.
        const bool ok = steadyMs() - healthyAt_ < kHealthMs;
        HttpResponse res;
        res.status = ok ? 200 : 503;
        res.body = ok ? "ok\n" : "the database does not answer\n";
        res.header("Content-Type", "text/plain; charset=utf-8");
        res.header("Cache-Control", "no-store");
        return res;
    }
    if (path == "/metrics") {
        HttpResponse res;
        res.body = metrics_.text();
        res.header("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
        res.header("Cache-Control", "no-store");
        return res;
    }
    if (path == links_.style) return page(styleSheet(), "text/css; charset=utf-8", "max-age=3600");
    if (path == path_ || path == links_.json) {
        const auto query = req.query();
        // HEAD only looks: it stores nothing.
        if (path == path_ && query && !query->empty() && !req.head) return std::nullopt;
        const std::optional<int64_t> known = store_.knownCount();
        std::lock_guard lock(tableMutex_);
        // No table read yet: the worker reads the first one.
        if (!table_) return std::nullopt;
        // Unchanged as far as this server knows, or just now compared with the database.
        if ((known && *known == table_->version) || steadyMs() - checkedMs_ < kFreshMs)
            return fromTable(req, *table_, false);
        // The database does not answer its checks: the last table, said to be old, at once.
        if (steadyMs() - healthyAt_ >= kHealthMs) return fromTable(req, *table_, true);
        return std::nullopt;
    }
    if (path.rfind(path_ + "/entry/", 0) == 0) return std::nullopt;
    if (web_) {
        return web_->serve(
            req, [this](int status, const std::string& message) { return error(status, message); });
    }
    return error(404, "There is no such page.");
}

HttpResponse Site::work(const HttpRequest& req) {
    const std::string path = req.path();
    if (path == path_) {
        const auto query = req.query();
        // A HEAD request with a query falls through to the table.
        if (query && !query->empty() && !req.head) return enter(req, *query);
    }
    const std::string entryPrefix = path_ + "/entry/";
    if (path.rfind(entryPrefix, 0) == 0) return entry(req, path.substr(entryPrefix.size()));
    try {
        // On a database error the cached table is copied out under the lock, so it stays alive
        // while the answer is built.
        return fromTable(req, *freshTable(), false);
    } catch (const StoreError& e) {
        logLine("database: " + logEscape(e.what()));
        std::shared_ptr<const Table> last;
        {
            std::lock_guard lock(tableMutex_);
            last = table_;
        }
        // The table as last read, marked as such, while the database is away.
        if (last) return fromTable(req, *last, true);
        return unavailable("The ranking is not available just now.");
    }
}

// The table, read again only when the database's count of entries has changed.
std::shared_ptr<const Site::Table> Site::freshTable() {
    // The entry count serves as the table's version: equal count, same table.
    const int64_t version = timed([&] { return store_.count(); });
    {
        std::lock_guard lock(tableMutex_);
        if (table_ && table_->version == version) {
            checkedMs_ = steadyMs();
            return table_;
        }
    }
    // The new table is built outside the lock, so other threads keep serving the old one
    // meanwhile.
    auto t = std::make_shared<Table>();
    t->version = version;
    t->total = version;
    t->top = timed([&] { return store_.top(kTopEntries); });
    t->html = rankingPage(t->top, std::nullopt, {}, t->total, links_);
    t->json = rankingJson(t->top, t->total);
    std::lock_guard lock(tableMutex_);
    // Another worker may have read a later one meanwhile.
    if (!table_ || table_->version <= version) {
        table_ = t;
        checkedMs_ = steadyMs();
    }
    return t;
}

HttpResponse Site::fromTable(const HttpRequest& req, const Table& t, bool stale) const {
    const bool json = req.path() == links_.json;
    // Fresh answers reuse the prebuilt strings; stale ones are rebuilt with the stale mark and get
    // a Warning header.
    if (!stale) return page(json ? t.json : t.html, json ? kJson : kHtml, "no-store");
    HttpResponse res =
        json ? page(rankingJson(t.top, t.total, true), kJson, "no-store")
             : page(rankingPage(t.top, std::nullopt, {}, t.total, links_, true), kHtml, "no-store");
    res.header("Warning", "110 - \"Response is Stale\"");
    return res;
}

// The game's request: the entry is stored, and the browser sent on to the entry's own page,
// where a reload stores nothing again. Only a well-formed entry counts toward the rate limit,
// and a reload of one already stored does not.
HttpResponse Site::enter(const HttpRequest& req, const std::string& query) {
    // Parsing comes first, so a malformed request never uses up the sender's rate limit.
    EntryResult r = parseEntry(query, config_);
    if (!r.ok) {
        metrics_.refused(Metrics::Refusal::Malformed);
        return error(400, r.error + " Nothing was stored.");
    }
    try {
        // Timed because the shared limit asks the database.
        if (!timed([&] { return limit_.allow(req.address, steadyMs()); })) {
            metrics_.refused(Metrics::Refusal::RateLimited);
            HttpResponse res = error(429,
                                     "Too many entries from your address. Please try again in a "
                                     "minute. Nothing was stored.");
            res.header("Retry-After", "60");
            return res;
        }
        const Row row = timed(
            [&] { return store_.add(r.entry, std::time(nullptr), reloadWindow_, req.deadlineMs); });
        // A reload stored nothing new, so the limit takes back its count.
        if (row.reload) limit_.giveBack(req.address);
        metrics_.stored();
        {
            std::lock_guard lock(tableMutex_);
            // Puts the last check far enough back that the freshness test fails and the next table
            // request reads the database.
            checkedMs_ = -kFreshMs;  // this server's own entry shows on its next table
        }
        // Relative to the ranking's own address, so that it holds behind a proxy's prefix too.
        const std::string last = path_.substr(path_.rfind('/') + 1);
        const std::string location = last + "/entry/" + std::to_string(row.id) + "#mine";
        HttpResponse res = page(storedPage(location, links_), kHtml, "no-store");
        res.status = 303;
        res.header("Location", location);
        return res;
    } catch (const StoreInDoubt& e) {
        metrics_.refused(Metrics::Refusal::Late);
        logLine("database: " + logEscape(e.what()));
        return unavailable(
            "The database did not confirm your entry in time: it may have been stored. "
            "Please look for it in the ranking before you send it again.");
    } catch (const StoreTimeout& e) {
        // A timeout counts as Late, like an answer in doubt, but the page says nothing was stored.
        metrics_.refused(Metrics::Refusal::Late);
        logLine("database: " + logEscape(e.what()));
        return unavailable("The ranking is not available just now. Nothing was stored.");
    } catch (const StoreError& e) {
        metrics_.refused(Metrics::Refusal::Database);
        logLine("database: " + logEscape(e.what()));
        return unavailable("The ranking is not available just now. Nothing was stored.");
    }
}

HttpResponse Site::entry(const HttpRequest&, const std::string& id) {
    try {
        const std::optional<Row> mine =
            allDigits(id) ? timed([&] { return store_.find(std::stoll(id)); }) : std::nullopt;
        if (!mine) return error(404, "There is no such entry.");
        const std::shared_ptr<const Table> t = freshTable();
        std::vector<Row> around;
        // An entry already in the top list is marked there; otherwise two neighbours on each side
        // are read and shown.
        if (std::none_of(t->top.begin(), t->top.end(),
                         [&](const Row& r) { return r.id == mine->id; }))
            around = timed([&] { return store_.around(*mine, 2); });
        return page(rankingPage(t->top, mine, around, t->total, links_), kHtml, "no-store");
    } catch (const StoreError& e) {
        logLine("database: " + logEscape(e.what()));
        return unavailable("The ranking is not available just now.");
    }
}

}  // namespace korvane::ranking
