// What the server answers: the ranking page, the same table as JSON, error pages. Names are
// the players' own text and are always escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Store.h"

namespace korvane::ranking {

constexpr int kTopEntries = 100;

// The policy sent with every answer: nothing runs, only the page's own style sheet loads.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; style-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

std::string htmlEscape(std::string_view text);
std::string jsonEscape(std::string_view text);
// "2026-12-13 00:45 UTC" for the page, "2026-12-13T00:45:07Z" for JSON.
std::string pageDate(int64_t seconds);
std::string isoDate(int64_t seconds);

// 1234567 as "1,234,567".
std::string groupDigits(int64_t n);

// Where the page's links lead: the full table, its style sheet and JSON, the game (none
// without one).
struct PageLinks {
    std::string table, style, json, game;
};

// The table, with `mine` (one player's entry) highlighted. An entry below the best is shown
// after them in the same table with `around` (its neighbours, itself among them).
// `stale`: the table as last read, shown while the database does not answer, and said so.
std::string rankingPage(const std::vector<Row>& top, const std::optional<Row>& mine,
                        const std::vector<Row>& around, int64_t total, const PageLinks& links,
                        bool stale = false);
std::string rankingJson(const std::vector<Row>& top, int64_t total, bool stale = false);
std::string errorPage(int status, const std::string& message, const PageLinks& links);
// The short page sent with the redirect to a stored entry's own page.
std::string storedPage(const std::string& location, const PageLinks& links);
const std::string& styleSheet();

}  // namespace korvane::ranking
