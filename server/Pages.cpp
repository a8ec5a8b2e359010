/*
 * Builds every page and JSON body the ranking server sends, as strings, from the rows and links it
 * is given. rankingPage, errorPage and storedPage each start with head and close the body and html
 * themselves. Player names, messages and links go through htmlEscape, or through jsonEscape for
 * JSON. Dates are formatted in UTC, and counts are grouped in threes. The style sheet is a single
 * static string that the link in head points to.
 */
#include "Pages.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace korvane::ranking {

namespace {

// Returns "?" when the seconds cannot be turned into a calendar time. If strftime cannot fit the
// result in 64 bytes it returns 0, and the date is then empty.
std::string formatDate(int64_t seconds, const char* format) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm {};
    if (!gmtime_r(&t, &tm)) return "?";
    char buf[64];
    const size_t n = strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::string head(const std::string& title, const std::string& stylePath) {
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    h += htmlEscape(title);
    h += "</title>\n";
    // With an empty path no link tag is written, and the page is unstyled.
    if (!stylePath.empty())
        h += "<link rel=\"stylesheet\" href=\"" + htmlEscape(stylePath) + "\">\n";
    h += "</head>\n<body>\n";
    return h;
}

std::string displayName(const std::string& name) {
    // An empty name is shown as fixed markup, which is not escaped. Any other name is escaped.
    return name.empty() ? "<span class=\"anonymous\">(anonymous)</span>" : htmlEscape(name);
}

std::string tableRow(const Row& r, bool mine) {
    // The player's row gets the id mine, an anchor within the page. At most one row per page
    // carries it.
    std::string s = mine ? "<tr class=\"mine\" id=\"mine\">" : "<tr>";
    s += "<td class=\"rank\">" + groupDigits(r.rank) + "</td><td class=\"name\">" +
         displayName(r.name) + "</td><td class=\"score\">" + groupDigits(r.score) +
         "</td><td class=\"date\">" + pageDate(r.created) + "</td></tr>\n";
    return s;
}

std::string navigation(const PageLinks& links) {
    std::string n = "<nav><a href=\"" + htmlEscape(links.table) +
                    "\">The full table</a> <a href=\"" + htmlEscape(links.json) +
                    "\">The table as JSON</a>";
    // The game link appears only when one is set.
    if (!links.game.empty()) n += " <a href=\"" + htmlEscape(links.game) + "\">Play Korvane</a>";
    return n + "</nav>\n";
}

// The rows around an entry below the best, after a gap row, without those already shown.
std::string rowsBelowTheBest(const std::vector<Row>& top, const Row& mine,
                             const std::vector<Row>& around) {
    // A second tbody within the same table, so the columns line up with the best rows.
    std::string s = "<tbody class=\"around\">\n";
    // Example: the top holds ranks 1 to 100 and around holds ranks 98 to 104. Ranks 98 to 100 are
    // skipped and clear gap, so 101 follows 100 directly. If around starts at 150 instead, a gap
    // row comes before it.
    bool gap = true;
    for (const Row& r : around) {
        const bool shown =
            std::any_of(top.begin(), top.end(), [&](const Row& t) { return t.id == r.id; });
        if (shown) {
            gap = false;  // the rows join the best without a gap
            continue;
        }
        if (gap) s += "<tr class=\"gap\"><td colspan=\"4\">&#8942;</td></tr>\n";
        gap = false;
        s += tableRow(r, r.id == mine.id);
    }
    return s + "</tbody>\n";
}

}  // namespace

// Escapes five characters: the ampersand, both angle brackets and both quote marks. The result can
// go into element text and into double-quoted attribute values alike.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string jsonEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string pageDate(int64_t seconds) {
    return formatDate(seconds, "%Y-%m-%d %H:%M UTC");
}
std::string isoDate(int64_t seconds) {
    return formatDate(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

// The sign is set aside and put back at the end. A comma goes before each digit whose count of
// remaining digits is a multiple of three. For 1234567 (seven digits) that happens at i=1 and i=4,
// giving 1,234,567.
std::string groupDigits(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string rankingPage(const std::vector<Row>& top, const std::optional<Row>& mine,
                        const std::vector<Row>& around, int64_t total, const PageLinks& links,
                        bool stale) {
    std::string p = head("Korvane ranking", links.style);
    p += "<h1>Korvane ranking</h1>\n";
    if (stale)
        p += "<p class=\"stale\">The ranking's database does not answer just now: this is the "
             "table as last read, and new entries cannot be stored.</p>\n";
    if (mine) {
        p += "<p class=\"result\">Your score " + groupDigits(mine->score) + " is number " +
             groupDigits(mine->rank) + " of " + groupDigits(total) + ".</p>\n";
    }
    p += navigation(links);
    p += "<table>\n<thead><tr><th>Rank</th><th>Name</th><th>Score</th><th>Date</th></tr>"
         "</thead>\n<tbody>\n";
    // Records whether the player's entry fell within the best rows; only then are the rows around
    // it left out.
    bool mineShown = false;
    for (const Row& r : top) {
        const bool isMine = mine && mine->id == r.id;
        mineShown = mineShown || isMine;
        p += tableRow(r, isMine);
    }
    p += "</tbody>\n";
    if (mine && !mineShown) p += rowsBelowTheBest(top, *mine, around);
    p += "</table>\n";
    // Placed after the table, so an empty ranking still shows its header row.
    if (top.empty()) p += "<p>No entries yet.</p>\n";
    // The word is singular only for exactly 1; 0 gives "0 entries".
    p += "<p class=\"total\">" + groupDigits(total) + (total == 1 ? " entry" : " entries") +
         ". Dates and times are in UTC.</p>\n</body>\n</html>\n";
    return p;
}

std::string rankingJson(const std::vector<Row>& top, int64_t total, bool stale) {
    // The stale key appears only when it is true. Scores and ranks are plain numbers, without the
    // page's commas.
    std::string j =
        "{\"total\":" + std::to_string(total) + (stale ? ",\"stale\":true" : "") + ",\"entries\":[";
    for (size_t i = 0; i < top.size(); ++i) {
        const Row& r = top[i];
        if (i) j += ',';
        // Names are JSON-escaped, and dates use the ISO form rather than the page form.
        j += "{\"rank\":" + std::to_string(r.rank) + ",\"name\":\"" + jsonEscape(r.name) +
             "\",\"score\":" + std::to_string(r.score) + ",\"date\":\"" + isoDate(r.created) +
             "\"}";
    }
    j += "]}\n";
    return j;
}

std::string errorPage(int status, const std::string& message, const PageLinks& links) {
    std::string p = head("Korvane ranking: error " + std::to_string(status), links.style);
    // The status appears in both the title and the heading, and the message is escaped like a
    // name.
    p += "<h1>Error " + std::to_string(status) + "</h1>\n<p class=\"error\">" +
         htmlEscape(message) + "</p>\n<p><a href=\"" + htmlEscape(links.table) +
         "\">Back to the ranking</a></p>\n</body>\n</html>\n";
    return p;
}

std::string storedPage(const std::string& location, const PageLinks& links) {
    return head("Korvane ranking: entry stored", links.style) +
           "<h1>Korvane ranking</h1>\n<p>Your entry is stored: <a href=\"" + htmlEscape(location) +
           "\">see it in the ranking</a>.</p>\n</body>\n</html>\n";
}

const std::string& styleSheet() {
    // Built once on first call and shared after that. It is served as its own sheet because the
    // content security policy loads only the site's own style sheets.
    static const std::string css =
        "body { font-family: sans-serif; margin: 2em auto; max-width: 44em; padding: 0 1em; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th, td { padding: 0.25em 0.6em; border-bottom: 1px solid #ccc; text-align: left; }\n"
        "td.rank, td.score { text-align: right; font-variant-numeric: tabular-nums; }\n"
        "tr.mine { background: #fff3a0; font-weight: bold; }\n"
        "tr.gap td { text-align: center; color: #777; }\n"
        "nav { margin: 1em 0; }\n"
        "nav a { margin-right: 1.2em; }\n"
        "p.error { font-size: 1.1em; }\n"
        ".anonymous { color: #777; font-style: italic; }\n";
    return css;
}

}  // namespace korvane::ranking
