// What the server answers where: the ranking, its entries, its JSON and style sheet under the
// ranking's path, /healthz and /metrics, and with a web folder everything else from that
// folder. What needs no database is answered at once; the rest is work for a worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Http.h"
#include "Metrics.h"
#include "Pages.h"
#include "RateLimit.h"
#include "StaticFiles.h"
#include "Store.h"
#include "config/RankingConfig.h"

namespace korvane::ranking {

// The longest request target taken: far more than the longest entry the game sends.
constexpr size_t kMaxTarget = 1024;

class Site {
  public:
    // How long a table read from the database is shown without asking it again: another
    // server's entry shows on this one's table within this time; this one's own at once.
    static constexpr int64_t kFreshMs = 100;
    // How long a check of the database counts for /healthz.
    static constexpr int64_t kHealthMs = 3000;

    // `path` is the ranking's address path ("/ranking"); `web` may be null.
    Site(std::string path, int64_t reloadWindow, const RankingConfig& config, Store& store,
         RateLimit& limit, const StaticFiles* web, Metrics& metrics);

    // On the HTTP threads: the answer, or nothing when it needs the database.
    std::optional<HttpResponse> quick(const HttpRequest& req);
    // On a worker thread: the answer that needs the database.
    HttpResponse work(const HttpRequest& req);
    // An error page like the ranking's, with a link back to it.
    HttpResponse error(int status, const std::string& message) const;
    // Asks the database a trivial question and remembers the outcome for /healthz.
    void checkHealth();

  private:
    // The best entries as last read, and the page and JSON made of them, once per change.
    struct Table {
        int64_t version = -1;  // the entry count they were read at
        int64_t total = 0;
        std::vector<Row> top;
        std::string html, json;
    };

    HttpResponse enter(const HttpRequest& req, const std::string& query);
    HttpResponse entry(const HttpRequest& req, const std::string& id);
    HttpResponse fromTable(const HttpRequest& req, const Table& t, bool stale) const;
    std::shared_ptr<const Table> freshTable();
    HttpResponse page(std::string html, const char* type, const char* cache) const;
    HttpResponse unavailable(const std::string& message) const;
    template <class F>
    auto timed(F f);

    std::string path_;
    int64_t reloadWindow_;
    const RankingConfig& config_;
    Store& store_;
    RateLimit& limit_;
    const StaticFiles* web_;
    Metrics& metrics_;
    PageLinks links_;

    std::mutex tableMutex_;
    std::shared_ptr<const Table> table_;
    int64_t checkedMs_ = 0;  // when table_'s version was last compared with the database's
    std::atomic<int64_t> healthyAt_{-kHealthMs};
};

}  // namespace korvane::ranking
