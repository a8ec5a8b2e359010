#include "Site.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Util.h"

namespace korvane::ranking {

namespace {

bool allDigits(const std::string& s) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

Site::Site(std::string path, int64_t reloadWindow, const RankingConfig& config, Store& store,
           RateLimit& limit, const StaticFiles* web)
    : path_(std::move(path)),
      reloadWindow_(reloadWindow),
      config_(config),
      store_(store),
      limit_(limit),
      web_(web) {
    links_.table = path_;
    links_.style = path_ + ".css";
    links_.json = path_ + ".json";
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
    HttpResponse res =
        page(errorPage(status, message, links_), "text/html; charset=utf-8", "no-store");
    res.status = status;
    return res;
}

HttpResponse Site::handle(const HttpRequest& req) {
    if (req.target.size() > kMaxTarget) return error(414, "The request is too long.");
    const std::string path = req.path();
    if (path == path_) {
        const auto query = req.query();
        // HEAD only looks: it stores nothing.
        if (query && !query->empty() && !req.head) return enter(req, *query);
        return table();
    }
    if (path == links_.json)
        return page(rankingJson(store_.top(kTopEntries), store_.count()),
                    "application/json; charset=utf-8", "no-store");
    if (path == links_.style) return page(styleSheet(), "text/css; charset=utf-8", "max-age=3600");
    const std::string entryPrefix = path_ + "/entry/";
    if (path.rfind(entryPrefix, 0) == 0) return entry(path.substr(entryPrefix.size()));
    if (web_) {
        HttpResponse res = web_->serve(
            req, [this](int status, const std::string& message) { return error(status, message); });
        return res;
    }
    return error(404, "There is no such page.");
}

// The game's request: the entry is stored, and the browser sent on to the entry's own page,
// where a reload stores nothing again.
HttpResponse Site::enter(const HttpRequest& req, const std::string& query) {
    if (!limit_.allow(req.address, steadyMs())) {
        HttpResponse res = error(429,
                                 "Too many entries from your address. Please try again in a "
                                 "minute. Nothing was stored.");
        res.header("Retry-After", "60");
        return res;
    }
    EntryResult r = parseEntry(query, config_);
    if (!r.ok) return error(400, r.error + " Nothing was stored.");
    const Row row = store_.add(r.entry, std::time(nullptr), reloadWindow_);
    // Relative to the ranking's own address, so that it holds behind a proxy's prefix too.
    const std::string last = path_.substr(path_.rfind('/') + 1);
    const std::string location = last + "/entry/" + std::to_string(row.id) + "#mine";
    HttpResponse res = page(storedPage(location, links_), "text/html; charset=utf-8", "no-store");
    res.status = 303;
    res.header("Location", location);
    return res;
}

HttpResponse Site::table() {
    return page(rankingPage(store_.top(kTopEntries), std::nullopt, {}, store_.count(), links_),
                "text/html; charset=utf-8", "no-store");
}

HttpResponse Site::entry(const std::string& id) {
    const std::optional<Row> mine = allDigits(id) ? store_.find(std::stoll(id)) : std::nullopt;
    if (!mine) return error(404, "There is no such entry.");
    const std::vector<Row> top = store_.top(kTopEntries);
    std::vector<Row> around;
    if (std::none_of(top.begin(), top.end(), [&](const Row& r) { return r.id == mine->id; }))
        around = store_.around(*mine, 2);
    return page(rankingPage(top, mine, around, store_.count(), links_), "text/html; charset=utf-8",
                "no-store");
}

}  // namespace korvane::ranking
