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

// The table, with `mine` (an entry just sent) highlighted, or below the table if it is not
// among the best. `stylePath` is the address of the style sheet.
std::string rankingPage(const std::vector<Row>& top, const std::optional<Row>& mine, int64_t total,
                        const std::string& stylePath);
std::string rankingJson(const std::vector<Row>& top, int64_t total);
std::string errorPage(int status, const std::string& message);
const std::string& styleSheet();

}  // namespace korvane::ranking
