// The ranking server as a process: bad input, the rate limit, reloads, the page and its JSON,
// shutting down and being killed. Each test starts its own server with a fresh database.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>

#include "server_support.h"

namespace korvane::servertest {
namespace {

// An empty fixture, so every test below runs with ServerTest's setup and helpers as they are.
class RankingServer : public ServerTest {};

// Rows of the page's table as "rank|name|score", the highlighted one marked with '*'; the
// numbers as digits alone (the page groups them by thousands).
std::vector<std::string> pageRows(const std::string& html) {
    // Group 1 is the optional highlight class, 2 the rank, 3 the name as raw HTML (lazy, so it
    // stops at the first </td>) and 4 the score. The regex is static, so it is compiled once for
    // all calls. For example, a highlighted row with rank 106, name low and score 3 becomes
    // "*106|low|3".
    static const std::regex row(
        "<tr( class=\"mine\" id=\"mine\")?><td class=\"rank\">([0-9,]+)</td><td "
        "class=\"name\">(.*?)</td><td class=\"score\">([0-9,]+)</td>");
    // Takes its string by value and drops every comma, so "1,000" gives "1000".
    auto digits = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        return s;
    };
    std::vector<std::string> rows;
    // The default-constructed iterator is the end, and matches come in page order, so rows keep
    // the table's order.
    for (std::sregex_iterator i(html.begin(), html.end(), row), end; i != end; ++i)
        rows.push_back(((*i)[1].matched ? "*" : "") + digits((*i)[2].str()) + "|" + (*i)[3].str() +
                       "|" + digits((*i)[4].str()));
    return rows;
}

TEST_F(RankingServer, BadInputIsRefusedAndOnlyValidEntriesAreStored) {
    // A limit of 0 lets every case through to validation, so each status comes from the input
    // alone.
    auto server = start({"--rate-limit", "0"});
    struct Case {
        const char* what;
        std::string target;
        int status;
    };
    // This is 1 MiB of 'a', far past what the HTTP library reads into one request line.
    const std::string big(1 << 20, 'a');
    // Each target is appended to the ranking path by get. Stored entries answer 303, malformed
    // ones 400 and overlong ones 414. The 4000-character name gets its 414 from the server itself.
    // The 2^31 case is one past the largest 32-bit signed score once kOffset is taken off.
    const std::vector<Case> cases = {
        {"valid, encoded", "?" + entryQuery(300, "Taro%20%2B%20Hanako%20%26%20co"), 303},
        {"valid, raw plus and ampersand", "?" + entryQuery(200, "a+b&c"), 303},
        {"valid, Japanese", "?" + entryQuery(100, "%E7%A8%B2%E5%A6%BB"), 303},
        {"valid, anonymous", "?" + entryQuery(50, ""), 303},
        {"script name, stored escaped", "?" + entryQuery(10, "%3Cscript%3Ex%3C%2Fscript%3E"), 303},
        {"wrong check", "?5300+1+x", 400},
        {"score field below the offset", "?4999+0+x", 400},
        {"score of 2^31", "?" + std::to_string(2147483648LL + kOffset) + "+0+x", 400},
        {"non-numeric", "?abc+0+x", 400},
        {"missing plus signs", "?5000", 400},
        {"one plus sign", "?5000+0", 400},
        {"21 characters", "?" + entryQuery(1, std::string(21, 'x')), 400},
        {"invalid UTF-8", "?" + entryQuery(1, "%FF%FE"), 400},
        {"raw invalid UTF-8", "?" + entryQuery(1, "\xC0\xAF"), 400},
        {"control character", "?" + entryQuery(1, "a%09b"), 400},
        {"1 MB query", "?" + entryQuery(1, big), 414},
        {"long but under the library's limit", "?" + entryQuery(1, std::string(4000, 'a')), 414},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs under its SCOPED_TRACE, so a failure names its case.
        const Reply r = server->get(c.target);
        EXPECT_EQ(r.status, c.status);
        // A request line that does not fit the connection's memory is refused by the HTTP
        // library while it is read, with a page of its own.
        if (c.target.size() > 16384) continue;
        EXPECT_NE(r.headers.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
        // Using rfind at position 0 tests that the body starts with the doctype.
        EXPECT_EQ(r.body.rfind("<!DOCTYPE html>", 0), 0u);
        if (c.status == 400) {
            EXPECT_NE(r.body.find("Nothing was stored."), std::string::npos);
        }
    }
    // No input, however long, has brought the process down.
    EXPECT_TRUE(server->running());
    // Only the five 303 cases are stored, and decoded. %20, %2B and %26 become space, plus and
    // ampersand. A raw '+' in the name stays a plus and a raw '&' does not split the query. The
    // anonymous name is the empty string.
    EXPECT_EQ(readTable(db()), (std::vector<DbRow>{{"Taro + Hanako & co", 300},
                                                   {"a+b&c", 200},
                                                   {"稲妻", 100},
                                                   {"", 50},
                                                   {"<script>x</script>", 10}}));
    // Names are shown escaped, and nothing on the page is a script.
    const Reply page = server->get("");
    // This also checks that the page carries no script of its own.
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
    // Names come out escaped as text, and the empty name becomes a marked "(anonymous)" span.
    // Ranks follow the scores, 300 down to 10.
    EXPECT_EQ(
        pageRows(page.body),
        (std::vector<std::string>{"1|Taro + Hanako &amp; co|300", "2|a+b&amp;c|200", "3|稲妻|100",
                                  "4|<span class=\"anonymous\">(anonymous)</span>|50",
                                  "5|&lt;script&gt;x&lt;/script&gt;|10"}));
    // The log names no player.
    const std::string log = server->log();
    // A refused request is logged with its query cut to "...", so no name reaches the log.
    EXPECT_EQ(log.find("Taro"), std::string::npos);
    EXPECT_EQ(log.find("script"), std::string::npos);
    EXPECT_NE(log.find("GET /ranking?... 400"), std::string::npos);
}

TEST_F(RankingServer, AFloodFromOneAddressMeetsTheRateLimit) {
    auto server = start();  // the default limit: 6 entries a minute
    int stored = 0, refused = 0;
    for (int i = 0; i < 100; ++i) {
        // Appended rather than "?" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about the
        // insert that operator+ makes of a literal and a temporary.
        const Reply r = server->get(std::string("?").append(entryQuery(1000 + i, "flood")));
        if (r.status == 303) ++stored;
        if (r.status == 429) {
            ++refused;
            EXPECT_NE(r.headers.find("Retry-After: 60"), std::string::npos);
        }
    }
    // With 100 requests in well under a minute, 6 are stored and 94 are refused. Since 6 + 94 =
    // 100, no request got any other status.
    EXPECT_EQ(stored, 6);
    EXPECT_EQ(refused, 94);
    EXPECT_TRUE(server->running());
    // The limit counts entries only; reading the page is not refused.
    EXPECT_EQ(server->get("").status, 200);  // the page itself is still shown
    EXPECT_EQ(readTable(db()).size(), 6u);
}

TEST_F(RankingServer, AReloadShowsTheSameEntry) {
    auto server = start();
    ASSERT_EQ(server->get("?" + entryQuery(70, "first")).status, 303);
    // follow goes through the 303 to the page it points to. Sending Jiro twice stands for
    // reloading that page.
    const Reply a = server->follow("?" + entryQuery(40, "Jiro"));
    const Reply b = server->follow("?" + entryQuery(40, "Jiro"));
    const Reply other = server->follow("?" + entryQuery(40, "Saburo"));
    EXPECT_EQ(pageRows(a.body), (std::vector<std::string>{"1|first|70", "*2|Jiro|40"}));
    EXPECT_EQ(pageRows(b.body), pageRows(a.body));
    // An equal score shares rank 2. The highlight moves to the new entry, which is listed after
    // the earlier one.
    EXPECT_EQ(pageRows(other.body),
              (std::vector<std::string>{"1|first|70", "2|Jiro|40", "*2|Saburo|40"}));
    // There are three rows, so the repeated Jiro request stored nothing.
    EXPECT_EQ(readTable(db()), (std::vector<DbRow>{{"first", 70}, {"Jiro", 40}, {"Saburo", 40}}));
}

TEST_F(RankingServer, PageShowsTheTopHundredAndAnEntryBelowThem) {
    auto server = start({"--rate-limit", "0"});
    // The entries p0 to p104 score 1000 down to 896. The limit is off, so all 105 are stored.
    for (int i = 0; i < 105; ++i)
        ASSERT_EQ(server->get("?" + entryQuery(1000 - i, "p" + std::to_string(i))).status, 303);
    const Reply low = server->follow("?" + entryQuery(3, "low"));
    std::vector<std::string> rows = pageRows(low.body);
    // The best 100, then the entry with the two above it, in the same table.
    ASSERT_EQ(rows.size(), 103u);
    EXPECT_EQ(rows.front(), "1|p0|1000");
    EXPECT_EQ(rows[99], "100|p99|901");
    EXPECT_EQ(rows[100], "104|p103|897");
    EXPECT_EQ(rows[101], "105|p104|896");
    EXPECT_EQ(rows.back(), "*106|low|3");
    // The page groups thousands in score cells, which pageRows strips.
    EXPECT_NE(low.body.find("<td class=\"score\">1,000</td>"), std::string::npos);
    EXPECT_NE(low.body.find("Your score 3 is number 106 of 106."), std::string::npos);

    const Reply page = server->get("");
    // Without an entry of one's own, the page holds only the top 100.
    EXPECT_EQ(pageRows(page.body).size(), 100u);
    EXPECT_NE(page.headers.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
    EXPECT_EQ(server->get(".css").status, 200);

    const Reply json = server->get(".json");
    EXPECT_EQ(json.status, 200);
    EXPECT_NE(json.headers.find("Content-Type: application/json"), std::string::npos);
    EXPECT_EQ(
        json.body.rfind("{\"total\":106,\"entries\":[{\"rank\":1,\"name\":\"p0\",\"score\":1000,"
                        "\"date\":\"",
                        0),
        0u);
    // There is one '{' for the outer object and one per entry, so the JSON lists the top 100 while
    // total counts all 106.
    EXPECT_EQ(std::count(json.body.begin(), json.body.end(), '{'), 101);

    EXPECT_EQ(server->get("/other").status, 404);
    // rawGet sends the path as given. "/" lies outside the ranking path and is not served.
    EXPECT_EQ(rawGet(server->port(), "/").status, 404);
}

TEST_F(RankingServer, SigtermStopsCleanlyAndKeepsEveryEntry) {
    auto server = start();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(server->get("?" + entryQuery(i, "n" + std::to_string(i))).status, 303);
    // SIGTERM ends the process with exit status 0.
    EXPECT_EQ(server->stop(SIGTERM), 0);
    EXPECT_NE(server->log().find("stopped"), std::string::npos);
    EXPECT_EQ(integrityCheck(db()), "ok");
    EXPECT_EQ(readTable(db()).size(), 3u);
    // The next start goes on with the same table.
    auto again = start();
    // n9's score of 9 beats the stored 0, 1 and 2, so the new server ranks it first and highlights
    // it.
    EXPECT_EQ(pageRows(again->follow("?" + entryQuery(9, "n9")).body).front(), "*1|n9|9");
    EXPECT_EQ(readTable(db()).size(), 4u);
}

TEST_F(RankingServer, SigkillLosesNoAnsweredEntry) {
    auto server = start({"--rate-limit", "0"});
    const int port = server->port();
    std::mutex mutex;
    std::vector<DbRow> answered;
    std::atomic<bool> stop{false};
    std::atomic<int> ok{0};
    // Two clients send entries without pause until the server is gone.
    auto client = [&](int who) {
        // Each client stops once stop is set, or at status 0, which it takes as no answer. Only
        // 303 replies are recorded, under the mutex, since both threads push.
        for (int i = 0; !stop; ++i) {
            std::string name = "c";  // built by appending: see the flood test
            name.append(std::to_string(who)).append("-").append(std::to_string(i));
            const Reply r = rawGet(port, "/ranking?" + entryQuery(i, name));
            if (r.status == 303) {
                std::lock_guard lock(mutex);
                answered.push_back({name, i});
                ++ok;
            } else if (r.status == 0) {
                break;
            }
        }
    };
    std::thread a(client, 0), b(client, 1);
    // Wait for at least 60 answered entries, so the kill lands while both clients are still
    // sending.
    while (ok < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A process killed by a signal is reported as 128 plus the signal number, here 137.
    EXPECT_EQ(server->stop(SIGKILL), 128 + SIGKILL);
    // Set after the kill, so clients that still get replies leave their loops before the joins.
    stop = true;
    a.join();
    b.join();

    EXPECT_EQ(integrityCheck(db()), "ok");
    // A fresh server must start on the killed database and serve its page.
    auto again = start();
    EXPECT_EQ(again->get("").status, 200);
    const std::vector<DbRow> table = readTable(db());
    // The table may hold entries whose reply never arrived, so it can be larger. Every answered
    // name and score must still be in it.
    EXPECT_GE(table.size(), answered.size());
    for (const DbRow& r : answered)
        EXPECT_NE(std::find(table.begin(), table.end(), r), table.end()) << r.name;
}

TEST_F(RankingServer, HealthAndMetricsAreWatched) {
    auto server = start({"--rate-limit", "2"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rawGet(server->port(), "/healthz").status, 200);
    EXPECT_EQ(rawGet(server->port(), "/healthz").body, "ok\n");
    ASSERT_EQ(server->get("?" + entryQuery(5, "one")).status, 303);
    ASSERT_EQ(server->get("?" + entryQuery(6, "two")).status, 303);
    // The two entries before have spent the limit of 2.
    ASSERT_EQ(server->get("?" + entryQuery(7, "three")).status, 429);
    // This comes after the limit is spent, yet it is answered 400 and counted as malformed, not
    // rate limited. %0A is a control character.
    ASSERT_EQ(server->get("?" + entryQuery(8, "a%0Ab")).status, 400);
    // The table is read once per change: the page shows each entry as it comes.
    EXPECT_EQ(pageRows(server->get("").body).size(), 2u);
    ASSERT_EQ(server->get("?" + entryQuery(9, "a%0Ab")).status, 400);
    const Reply m = rawGet(server->port(), "/metrics");
    EXPECT_EQ(m.status, 200);
    // The Prometheus text exposition format, version 0.0.4.
    EXPECT_EQ(headerValue(m, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    // The counters match the requests above: two 303s, one 429 and two 400s. The +Inf bucket is
    // matched by name only; its count is not checked.
    for (const char* line : {
             "# TYPE korvane_http_requests_total counter\n",
             "korvane_http_requests_total{status=\"303\"} 2\n",
             "korvane_http_requests_total{status=\"429\"} 1\n",
             "korvane_http_requests_total{status=\"400\"} 2\n",
             "korvane_entries_stored_total 2\n",
             "korvane_entries_refused_total{reason=\"malformed\"} 2\n",
             "korvane_entries_refused_total{reason=\"rate_limited\"} 1\n",
             "korvane_rate_limited_total 1\n",
             "# TYPE korvane_database_seconds histogram\n",
             "korvane_database_seconds_bucket{le=\"+Inf\"} ",
             "korvane_connections_open 1\n",
         })
        EXPECT_NE(m.body.find(line), std::string::npos) << line << " in\n" << m.body;
}

TEST_F(RankingServer, StartsWithTheGamesSettingsAndRefusesBadOptions) {
    // Entries that agree with other moduli are refused.
    writeFile(config(), "offset = 5000\nmodulus1 = 7\nmodulus2 = 11\n");
    auto server = start();
    // entryQuery's check does not hold under moduli 7 and 11, so the entry is refused.
    EXPECT_EQ(server->get("?" + entryQuery(40, "x")).status, 400);
    // 5040 is the offset 5000 plus the score 40, and 5 times 7 gives 35.
    EXPECT_EQ(server->get("?5040+35+x").status, 303);  // (40 mod 7) * (40 mod 11)
    EXPECT_EQ(server->address(), "http://127.0.0.1:" + std::to_string(server->port()) + "/ranking");
    server.reset();

    const std::string out = dir_ / "out", err = dir_ / "err";
    // Each bad option must end the program with exit status 2 and a message beginning with its
    // name. 99999 is past the highest TCP port, 65535.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--listen", "127.0.0.1:99999"},
             {"--rate-limit", "-1"},
             {"--path", "no-slash"},
             {"--config", dir_ / "missing.cfg"},
             {"--unknown", "1"},
             {"--trust-proxy", "localhost"},
         }) {
        // Every run has a valid --db, so only the added option can be refused.
        std::vector<std::string> argv = {KORVANE_RANKING_BIN, "--db", db()};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(runProgram(argv, out, err), 2) << args[0];
        EXPECT_NE(readFile(err).find("korvane-ranking: "), std::string::npos);
    }
    // A database that cannot be created, or a missing web folder, gives exit status 1 instead. For
    // the folder, the error message names it.
    EXPECT_EQ(runProgram({KORVANE_RANKING_BIN, "--db", dir_ / "no/such/folder.sqlite"}, out, err),
              1);
    EXPECT_EQ(
        runProgram({KORVANE_RANKING_BIN, "--db", db(), "--web", dir_ / "no-such-folder"}, out, err),
        1);
    EXPECT_NE(readFile(err).find("no-such-folder"), std::string::npos);
}

}  // namespace
}  // namespace korvane::servertest
