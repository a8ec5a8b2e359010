// What the server answers where: the ranking, its entries, its JSON and style sheet under the
// ranking's path, and with a web folder everything else from that folder.
#pragma once

#include <cstdint>
#include <string>

#include "Http.h"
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
    // `path` is the ranking's address path ("/ranking"); `web` may be null.
    Site(std::string path, int64_t reloadWindow, const RankingConfig& config, Store& store,
         RateLimit& limit, const StaticFiles* web);

    HttpResponse handle(const HttpRequest& req);
    // An error page like the ranking's, with a link back to it.
    HttpResponse error(int status, const std::string& message) const;

  private:
    HttpResponse enter(const HttpRequest& req, const std::string& query);
    HttpResponse table();
    HttpResponse entry(const std::string& id);
    HttpResponse page(std::string html, const char* type, const char* cache) const;

    std::string path_;
    int64_t reloadWindow_;
    const RankingConfig& config_;
    Store& store_;
    RateLimit& limit_;
    const StaticFiles* web_;
    PageLinks links_;
};

}  // namespace korvane::ranking
