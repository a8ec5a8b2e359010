// The ranking server's parts on their own: reading an entry, the page's escaping, the rate
// limit and the table's ranks.
#include "Entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "Pages.h"
#include "Proxy.h"
#include "RateLimit.h"
#include "SqliteStore.h"
#include "Util.h"
#include "server_support.h"

namespace korvane::ranking {
namespace {

using servertest::entryQuery;
using servertest::kSettings;

// Each case gives a query in the form score, plus, check, plus, name, and says whether parseEntry
// accepts it and what score and name it yields. The cases show the check as (score % 97) * (score
// % 89) on the raw score. For "wrong check", score 1234 gives 70 * 77 = 5390, so 5391 is refused.
// For "score 0", the check is 0 * 0 = 0.
TEST(RankingEntry, AcceptsOnlyWhatTheGameSends) {
    const RankingConfig config = RankingConfig::parse(kSettings);
    struct Case {
        const char* what;
        std::string query;
        bool ok;
        int32_t score;
        std::string name;
    };
    // The sum is formed in long long so that adding the offset to INT32_MAX cannot overflow int.
    // Once the offset comes off, it yields exactly 2147483647. The "score 2^31" case goes one
    // beyond that and must be refused.
    const std::string max = std::to_string(2147483647LL + servertest::kOffset);
    // Names are percent-decoded, but a raw plus or ampersand and a stray percent stay as they are.
    // Length is counted in characters, not bytes: "あ" is three bytes, and with 19 x it makes 20
    // and passes, while 21 x fail. Bad UTF-8 and control characters are refused. So is a name made
    // only of blanks, and so are invisible or format characters anywhere in the name.
    const std::vector<Case> cases = {
        {"encoded name", entryQuery(1234, "a%20b%2Bc%26d%20%E6%97%A5%E6%9C%AC"), true, 1234,
         "a b+c&d 日本"},
        {"raw name: plus and ampersand stay", entryQuery(8, "a+b&c"), true, 8, "a+b&c"},
        {"raw UTF-8", entryQuery(8, "稲妻"), true, 8, "稲妻"},
        {"stray percent stays", entryQuery(8, "100%"), true, 8, "100%"},
        {"empty name", entryQuery(0, ""), true, 0, ""},
        {"score 0", "5000+0+x", true, 0, "x"},
        {"largest score", max + "+" + std::to_string((2147483647 % 97) * (2147483647 % 89)) + "+",
         true, 2147483647, ""},
        {"20 characters", entryQuery(1, "%E3%81%82" + std::string(19, 'x')), true, 1,
         "あ" + std::string(19, 'x')},
        {"21 characters", entryQuery(1, std::string(21, 'x')), false, 0, ""},
        {"wrong check", "6234+5391+x", false, 0, ""},
        {"below the offset", "4999+0+x", false, 0, ""},
        {"score 2^31", std::to_string(2147483648LL + 5000) + "+0+", false, 0, ""},
        {"non-numeric", "50a0+0+x", false, 0, ""},
        {"signed", "+5000+0+x", false, 0, ""},
        {"empty check", "5000++x", false, 0, ""},
        {"huge number", "99999999999999999999999+0+x", false, 0, ""},
        {"one plus sign", "5000+0", false, 0, ""},
        {"no plus sign", "5000", false, 0, ""},
        {"invalid UTF-8", entryQuery(1, "%FF"), false, 0, ""},
        {"overlong UTF-8", entryQuery(1, "%C0%AF"), false, 0, ""},
        {"surrogate", entryQuery(1, "%ED%A0%80"), false, 0, ""},
        {"cut-off UTF-8", entryQuery(1, "%E6%97"), false, 0, ""},
        {"control character", entryQuery(1, "a%0Ab"), false, 0, ""},
        {"DEL", entryQuery(1, "a%7F"), false, 0, ""},
        {"C1 control", entryQuery(1, "a%C2%85"), false, 0, ""},
        {"inner and outer spaces", entryQuery(1, "%20a%20b%20"), true, 1, " a b "},
        {"emoji", entryQuery(1, "%F0%9F%98%80"), true, 1, "😀"},
        {"only spaces", entryQuery(1, "%20%20"), false, 0, ""},
        {"only an ideographic space", entryQuery(1, "%E3%80%80"), false, 0, ""},
        {"only a Hangul filler", entryQuery(1, "%E3%85%A4"), false, 0, ""},
        {"right-to-left override", entryQuery(1, "abc%E2%80%AEdef"), false, 0, ""},
        {"only zero-width spaces", entryQuery(1, "%E2%80%8B%E2%80%8B"), false, 0, ""},
        {"zero-width joiner", entryQuery(1, "a%E2%80%8Db"), false, 0, ""},
        {"left-to-right isolate", entryQuery(1, "%E2%81%A6x"), false, 0, ""},
        {"byte order mark", entryQuery(1, "%EF%BB%BFx"), false, 0, ""},
        {"soft hyphen", entryQuery(1, "a%C2%ADb"), false, 0, ""},
        {"tag character", entryQuery(1, "x%F3%A0%80%81"), false, 0, ""},
        // Judged by ICU's character database: what shows nothing, or is not yet a character.
        {"a combining grapheme joiner", entryQuery(1, "%CD%8F"), false, 0, ""},
        {"an emoji variation selector", entryQuery(1, "%EF%B8%8F"), false, 0, ""},
        {"a variation selector supplement", entryQuery(1, "%F3%A0%84%80"), false, 0, ""},
        {"a Mongolian variation selector", entryQuery(1, "%E1%A0%8B"), false, 0, ""},
        {"a Khmer inherent vowel", entryQuery(1, "%E1%9E%B4"), false, 0, ""},
        {"a line separator", entryQuery(1, "a%E2%80%A8b"), false, 0, ""},
        {"a paragraph separator", entryQuery(1, "a%E2%80%A9b"), false, 0, ""},
        {"an unassigned default-ignorable", entryQuery(1, "x%E2%81%A5"), false, 0, ""},
        {"an unassigned special", entryQuery(1, "x%EF%BF%B0"), false, 0, ""},
        {"a Khitan filler alone", entryQuery(1, "%F0%96%BF%A4"), false, 0, ""},
        {"three combining acutes alone", entryQuery(1, "%CC%81%CC%81%CC%81"), false, 0, ""},
        {"a format character new in Unicode 15", entryQuery(1, "x%F0%93%90%B9"), false, 0, ""},
        {"a private-use character", entryQuery(1, "x%EE%80%80"), false, 0, ""},
        {"a noncharacter", entryQuery(1, "x%EF%B7%90"), false, 0, ""},
        {"an unassigned code point", entryQuery(1, "x%CD%B8"), false, 0, ""},
        {"a Hangul filler inside", entryQuery(1, "a%E3%85%A4b"), false, 0, ""},
        {"a blank braille pattern alone", entryQuery(1, "%E2%A0%80"), false, 0, ""},
        {"a raw hash", entryQuery(1, "a#b"), false, 0, ""},
        {"a raw NUL", entryQuery(1, std::string("a\0b", 3)), false, 0, ""},
        {"a letter with a combining acute", entryQuery(1, "e%CC%81"), true, 1, "e\u0301"},
        {"Devanagari with its marks", entryQuery(1, "%E0%A4%95%E0%A5%8D%E0%A4%B7"), true, 1,
         "\u0915\u094d\u0937"},
        {"a hash, encoded as the game sends it", entryQuery(1, "%23"), true, 1, "#"},
    };
    // The label names the failing case, since every case runs inside one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EntryResult r = parseEntry(c.query, config);
        // The error text is printed so a wrong verdict shows why parseEntry decided as it did.
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(r.entry.score, c.score);
            EXPECT_EQ(r.entry.name, c.name);
        } else {
            EXPECT_FALSE(r.error.empty());
        }
    }
}

// Round trip: every score and name that rankingRequest encodes must come back unchanged from
// parseEntry. Scores 96 and 97 sit on either side of the modulus 97 used by the check. The name
// "#?/%~" holds characters a URL must encode.
TEST(RankingEntry, AgreesWithTheRequestTheGameBuilds) {
    // rankingRequest needs an address to build the URL on, so one is added to the shared settings.
    RankingConfig config = RankingConfig::parse(kSettings + "address = http://h.example/r\n");
    for (int32_t score : {0, 1, 96, 97, 8633, 123456789, 2147483647 - 5000})
        for (const std::string name : {"", "Taro + Hanako & co", "稲妻太郎", "#?/%~"}) {
            const std::string url = rankingRequest(config, score, name);
            // Everything after the first '?' is the query that parseEntry sees on the server.
            const EntryResult r = parseEntry(url.substr(url.find('?') + 1), config);
            ASSERT_TRUE(r.ok) << url << ": " << r.error;
            EXPECT_EQ(r.entry.score, score);
            EXPECT_EQ(r.entry.name, name);
        }
}

TEST(RankingPages, EscapeNames) {
    EXPECT_EQ(htmlEscape("<script>a&'\"</script>"),
              "&lt;script&gt;a&amp;&#39;&quot;&lt;/script&gt;");
    EXPECT_EQ(jsonEscape("a\"\\<\n日"), "a\\\"\\\\\\u003c\\u000a日");
    // The same row serves both as the only listed row and as the highlighted one, so its markup is
    // escaped on every path where it is written.
    Row r{1, 1, "<b>x</b>", 5, 0};
    const std::string page = rankingPage({r}, r, {}, 1, PageLinks{"/r", "/r.css", "/r.json", ""});
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
    // pageDate(0) must print the Unix epoch in UTC.
    EXPECT_EQ(pageDate(0), "1970-01-01 00:00 UTC");
    for (auto [n, text] : std::vector<std::pair<int64_t, std::string>>{
             {0, "0"}, {999, "999"}, {1000, "1,000"}, {2147483647, "2,147,483,647"}})
        EXPECT_EQ(groupDigits(n), text);
    // 86399 is the last second of the first day of the epoch.
    EXPECT_EQ(isoDate(86399), "1970-01-01T23:59:59Z");
}

// Times are in milliseconds, and each address is allowed three entries within any one minute.
TEST(RankingRateLimit, AFewEntriesAMinutePerAddress) {
    RateLimit limit(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.allow("a", 1000 + i));
    EXPECT_FALSE(limit.allow("a", 2000));
    EXPECT_TRUE(limit.allow("b", 2000));
    EXPECT_FALSE(limit.allow("a", 60999));  // the first is a minute old only at 61000
    // At 61000 the entry made at 1000 has aged out, which frees one slot.
    EXPECT_TRUE(limit.allow("a", 61000));
    // The entries at 1001 and 1002 and the one just made at 61000 still fill all three slots.
    EXPECT_FALSE(limit.allow("a", 61000));
    // A limit of 0 lets everything through.
    RateLimit none(0);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(none.allow("a", 0));
}

// Each case uses a fresh limit of one. The second allow therefore shows whether both addresses
// share one key. IPv6 addresses with the same first four groups share a key, an IPv4-mapped
// address matches its plain IPv4 form, and two "-" share a key.
TEST(RankingRateLimit, AnIpv6BlockIsOneAddress) {
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:9", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"::ffff:10.0.0.1", "10.0.0.1", true},
        {"10.0.0.1", "10.0.0.2", false},
        {"-", "-", true},
    };
    for (const auto& c : cases) {
        RateLimit limit(1);
        EXPECT_TRUE(limit.allow(c.a, 0)) << c.a;
        EXPECT_EQ(limit.allow(c.b, 0), !c.same) << c.a << " then " << c.b;
    }
}

// Resident memory of this process, in KB.
long residentKb() {
    // Reads the Linux VmRSS line and returns -1 if it is missing.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The table holds at most 65536 addresses. Every time stays within about 1100 ms, so no entry ages
// out and only eviction can make room.
TEST(RankingRateLimit, AMillionAddressesTakeABoundedTable) {
    RateLimit limit(6);
    const size_t capacity = limit.capacity();
    ASSERT_EQ(capacity, 65536u);
    // An address that used its minute up is forgotten once as many others came after it.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(limit.allow("192.0.2.1", i));
    EXPECT_FALSE(limit.allow("192.0.2.1", 10));
    const long before = residentKb();
    char address[64];
    for (int i = 0; i < 1000000; ++i) {
        // Odd i gives a distinct IPv4 address built from i's three low bytes. Even i gives a
        // distinct IPv6 block, from i >> 16 and the low 16 bits.
        if (i % 2)
            std::snprintf(address, sizeof address, "10.%d.%d.%d", i >> 16 & 255, i >> 8 & 255,
                          i & 255);
        else
            std::snprintf(address, sizeof address, "2001:db8:%x:%x::1", i >> 16, i & 0xFFFF);
        limit.allow(address, 100 + i / 1000);
        if (i == 1000) {
            EXPECT_FALSE(limit.allow("192.0.2.1", 100)) << "forgotten too soon";
        }
    }
    const long grown = residentKb() - before;
    std::cout << "1,000,000 addresses: " << limit.size() << " kept, resident memory grew by "
              << grown << " KB\n";
    EXPECT_EQ(limit.size(), capacity);
    // The table's growth must stay under 32 MB.
    EXPECT_LT(grown, 32 * 1024);
    // At 2000 ms its six entries are still inside the minute, so it is allowed only because it was
    // forgotten.
    EXPECT_TRUE(limit.allow("192.0.2.1", 2000));
}

TEST(RankingProxy, TakesTheClientOnlyFromATrustedProxy) {
    const auto proxies = TrustedProxies::parse("127.0.0.1, 10.0.0.0/8,2001:db8::/32");
    ASSERT_TRUE(proxies);
    const struct {
        const char* peer;
        std::vector<std::string> xff, forwarded;
        const char* client;
    } cases[] = {
        {"192.0.2.7", {"203.0.113.5"}, {}, "192.0.2.7"},  // not a proxy: its own address
        {"127.0.0.1", {"203.0.113.5"}, {}, "203.0.113.5"},
        {"127.0.0.1", {"198.51.100.1, 203.0.113.5"}, {}, "203.0.113.5"},  // right-most
        {"127.0.0.1", {"198.51.100.1, 203.0.113.5, 10.1.2.3"}, {}, "203.0.113.5"},
        {"127.0.0.1", {"198.51.100.1", "203.0.113.5"}, {}, "203.0.113.5"},
        {"127.0.0.1", {"forged, 203.0.113.5"}, {}, "203.0.113.5"},
        {"127.0.0.1", {"not-an-address"}, {}, "127.0.0.1"},
        {"127.0.0.1", {}, {}, "127.0.0.1"},
        {"127.0.0.1", {}, {"for=203.0.113.5;proto=https"}, "203.0.113.5"},
        {"127.0.0.1", {}, {"for=198.51.100.1, For=\"[2001:db9::1]:4711\""}, "2001:db9::1"},
        {"2001:db8:5::1", {}, {"for=192.0.2.60:8080"}, "192.0.2.60"},
        {"::ffff:127.0.0.1", {"203.0.113.9"}, {}, "203.0.113.9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proxies->client(c.peer, c.xff, c.forwarded), c.client) << c.peer;
    // Each of these strings is malformed as a list of addresses or prefixes, so parse must fail:
    // an empty string, a trailing comma, a host name, a prefix too long, or a non-numeric prefix.
    for (const char* bad : {"", "127.0.0.1,", "localhost", "10.0.0.0/33", "::1/129", "1.2.3.4/x"})
        EXPECT_FALSE(TrustedProxies::parse(bad)) << bad;
}

TEST(RankingStore, RanksTiesAndReloads) {
    const int64_t kLater = steadyMs() + 60000;
    servertest::TempDir dir;
    SqliteStore store(dir / "r.sqlite");
    // Each Row reports the rank it had when it was added. Here "a" is alone, so it is first.
    const Row a = store.add({50, "a"}, 1000, 600, kLater);
    const Row b = store.add({70, "b"}, 1000, 600, kLater);
    const Row c = store.add({50, "c"}, 1001, 600, kLater);
    EXPECT_EQ(a.rank, 1);
    EXPECT_EQ(b.rank, 1);
    // Tied scores share a rank. Because "b" scored 70, the 50s rank second.
    EXPECT_EQ(c.rank, 2);  // shares the rank of the earlier 50
    // The same score and name within the window is the entry already there.
    const Row again = store.add({50, "a"}, 1600, 600, kLater);
    // 1600 - 1000 = 600 is still inside the 600 window, so the existing row comes back.
    EXPECT_EQ(again.id, a.id);
    EXPECT_EQ(again.created, 1000);
    // At 1601 the window has passed, so a new row is stored, with an id three past a's.
    EXPECT_EQ(store.add({50, "a"}, 1601, 600, kLater).id, a.id + 3);  // past the window: a new one
    EXPECT_EQ(store.count(), 4);
    const std::vector<Row> top = store.top(3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "b");
    EXPECT_EQ(top[1].name, "a");
    EXPECT_EQ(top[1].rank, 2);
    // The two rows ranked second are listed with "a" before "c", and the limit of 3 leaves the
    // fourth row out.
    EXPECT_EQ(top[2].name, "c");
    EXPECT_EQ(top[2].rank, 2);
}

TEST(RankingStore, RefusesAFileThatIsNotADatabase) {
    servertest::TempDir dir;
    servertest::writeFile(dir / "r.sqlite", std::string(4096, 'x'));
    // A file of random bytes is refused with StoreError rather than being opened.
    EXPECT_THROW(openStore(dir / "r.sqlite"), StoreError);
    // A path whose directory does not exist is refused too.
    EXPECT_THROW(openStore(dir / "missing/r.sqlite"), StoreError);
}

}  // namespace
}  // namespace korvane::ranking
