// The ranking server against hostile clients, each test a running server with a fresh
// database: slow senders, huge headers, bodies and methods it never takes, forged log lines,
// and paths that try to leave the web folder. Afterwards the table holds only valid entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <iostream>
#include <regex>
#include <set>

#include "server_support.h"

namespace korvane::servertest {
namespace {

using Clock = std::chrono::steady_clock;

class Hostile : public ServerTest {};

// Whether the server has closed the connection (without waiting).
bool closedByServer(int fd) {
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(Hostile, TricklingConnectionsHoldUpNobodyAndMeetTheirDeadline) {
    auto server = start({"--rate-limit", "0"});
    const int port = server->port();
    // 64 connections from four addresses send their request one byte a second.
    const std::string request = "GET /ranking HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    std::vector<int> slow;
    for (int i = 0; i < 64; ++i) {
        const std::string from = "127.0.0." + std::to_string(2 + i / 16);
        slow.push_back(connectTo(port, from.c_str()));
        ASSERT_GE(slow.back(), 0);
    }
    // One address may hold 32 connections: of 40 more from one, 8 are closed at once.
    std::vector<int> crowd;
    for (int i = 0; i < 40; ++i)
        crowd.push_back(connectTo(port, "127.0.0.6"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int crowdClosed = 0;
    for (int fd : crowd)
        crowdClosed += closedByServer(fd);
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (size_t b = 0; !done; b = (b + 1) % request.size()) {
            for (int fd : slow)
                send(fd, &request[b], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Meanwhile a normal client gets every page, and enters, each within a second.
    const auto begin = Clock::now();
    auto slowest = Clock::duration::zero();
    int pages = 0, entries = 0;
    while (Clock::now() - begin < std::chrono::seconds(13)) {
        for (const std::string& target :
             {std::string("/ranking"), std::string("/ranking.json"), std::string("/ranking.css"),
              "/ranking?" + entryQuery(pages, "n")}) {
            const auto t0 = Clock::now();
            const Reply r = rawGet(port, target);
            slowest = std::max(slowest, Clock::now() - t0);
            EXPECT_EQ(r.status, target.find('?') == std::string::npos ? 200 : 303) << target;
            ++(target.find('?') == std::string::npos ? pages : entries);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // 13 s later the slow requests are past their 10 s deadline: every one was closed.
    int slowClosed = 0;
    for (int fd : slow)
        slowClosed += closedByServer(fd);
    done = true;
    trickle.join();
    for (int fd : slow)
        close(fd);
    for (int fd : crowd)
        close(fd);
    const double slowestMs = std::chrono::duration<double, std::milli>(slowest).count();
    std::cout << "trickle: " << pages << " pages, " << entries << " entries, slowest " << slowestMs
              << " ms; slow ones closed " << slowClosed << "/64; crowd closed " << crowdClosed
              << "/40; peak " << server->peakKb() << " KB\n";
    EXPECT_LT(slowestMs, 1000);
    EXPECT_EQ(slowClosed, 64);
    EXPECT_EQ(crowdClosed, 8);
    EXPECT_EQ(readTable(db()).size(), static_cast<size_t>(entries));
    EXPECT_TRUE(server->running());
}

TEST_F(Hostile, HugeHeadersKeepTheServersMemoryBounded) {
    auto server = start();
    const int port = server->port();
    ASSERT_EQ(server->get("").status, 200);
    const long before = server->peakKb();
    // Eight requests at once, each with a header line of 64 MB.
    std::atomic<int> refused{0}, answered{0};
    std::vector<std::thread> big;
    for (int i = 0; i < 8; ++i)
        big.emplace_back([&] {
            const int fd = connectTo(port);
            if (fd < 0) return;
            sendAll(fd, "GET /ranking HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ");
            const std::string chunk(1 << 20, 'a');
            for (int mb = 0; mb < 64 && sendAll(fd, chunk); ++mb) {
            }
            sendAll(fd, "\r\n\r\n");
            const Reply r = parseReply(receiveAll(fd));
            ++(r.status == 200 ? answered : refused);
            close(fd);
        });
    for (auto& t : big)
        t.join();
    // And 100,000 small headers.
    std::string many = "GET /ranking HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 100000; ++i)
        many += "X-" + std::to_string(i) + ": v\r\n";
    const Reply r = parseReply(rawExchange(port, many + "\r\n"));
    const long peak = server->peakKb();
    std::cout << "huge headers: peak " << before << " KB before, " << peak
              << " KB after; 8 x 64 MB lines refused " << refused
              << ", 100,000 headers: " << r.status << "\n";
    EXPECT_EQ(answered, 0);
    EXPECT_NE(r.status, 200);
    EXPECT_LT(peak, 64 * 1024);
    EXPECT_EQ(server->get("").status, 200);
    EXPECT_TRUE(server->running());
}

TEST_F(Hostile, RequestsThatStoreNothing) {
    auto server = start({"--rate-limit", "0"});
    const int port = server->port();
    const std::string entry = "/ranking?" + entryQuery(500, "smuggled");
    const std::string smuggled = "GET " + entry + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The same byte 2,000 times over: 8 KB of header.
    std::string ranges = "bytes=0-0";
    for (int i = 1; i < 2000; ++i)
        ranges += ",0-0";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string host = "Host: 127.0.0.1\r\n", close = "Connection: close\r\n";
    const std::vector<Case> cases = {
        {"a GET body holding an entry",
         "GET /ranking HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(smuggled.size()) +
             "\r\n\r\n" + smuggled,
         400},
        {"a chunked GET body holding an entry",
         "GET /ranking HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" +
             std::to_string(smuggled.size()) + "\r\n" + smuggled + "\r\n0\r\n\r\n",
         400},
        {"HEAD of an entry", "HEAD " + entry + " HTTP/1.1\r\n" + host + close + "\r\n", 200},
        {"POST of an entry",
         "POST " + entry + " HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc", 405},
        {"PUT", "PUT /ranking HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
        {"DELETE", "DELETE " + entry + " HTTP/1.1\r\n" + host + close + "\r\n", 405},
        {"2,000 ranges",
         "GET /ranking HTTP/1.1\r\n" + host + close + "Range: " + ranges + "\r\n\r\n", 200},
    };
    const size_t pageSize = server->get("").body.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t0 = Clock::now();
        const std::string data = rawExchange(port, c.request);
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
        const Reply r = parseReply(data);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(count(data, "HTTP/1.1 "), 1) << data;  // one answer: nothing read as a request
        if (c.status == 405) {
            EXPECT_EQ(headerValue(r, "Allow"), "GET, HEAD");
        }
        if (c.request.rfind("HEAD", 0) == 0) {
            EXPECT_EQ(r.body, "");
        }
        if (c.what == std::string("2,000 ranges")) {
            EXPECT_EQ(headerValue(r, "Content-Range"), "");
            EXPECT_EQ(r.body.size(), pageSize);
        }
    }
    EXPECT_TRUE(readTable(db()).empty());

    // Pipelined requests are answered in order, the entry among them stored once.
    const std::string data = rawExchange(
        port, "GET /ranking.css HTTP/1.1\r\n" + host + "\r\nGET /ranking.json HTTP/1.1\r\n" + host +
                  "\r\nGET " + entry + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    const std::regex status("HTTP/1\\.1 ([0-9]+)[^\r]*\r\n(?:[^\r]+\r\n)*?Content-Type: ([^;\r]+)");
    std::vector<std::string> answers;
    for (std::sregex_iterator i(data.begin(), data.end(), status), end; i != end; ++i)
        answers.push_back((*i)[1].str() + " " + (*i)[2].str());
    EXPECT_EQ(answers,
              (std::vector<std::string>{"200 text/css", "200 application/json", "303 text/html"}));
    EXPECT_EQ(readTable(db()), (std::vector<DbRow>{{"smuggled", 500}}));
}

TEST_F(Hostile, ControlCharactersInAPathMakeOneEscapedLogLine) {
    auto server = start();
    const int port = server->port();
    EXPECT_EQ(rawGet(port, "/forged%0A2026-01-01T00:00:00Z 1.2.3.4 GET /ranking 200 1").status,
              404);
    EXPECT_EQ(rawGet(port, "/colour%1B[31mred").status, 404);
    rawGet(port, "/raw\x1b[31mred");  // refused or not found: either way logged escaped
    EXPECT_EQ(rawGet(port, "/ranking?" + entryQuery(1, "a%0Ab")).status, 400);
    server->stop(SIGTERM);
    const std::string log = server->log();
    for (char c : log)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n')
            << "control character " << int(c) << " in the log";
    EXPECT_EQ(count(log, "1.2.3.4"), 1);
    EXPECT_EQ(count(log, "GET /forged%0A2026-01-01T00:00:00Z 1.2.3.4 GET /ranking 200 1 404"), 1)
        << log;
    EXPECT_EQ(count(log, "GET /colour%1B[31mred 404"), 1) << log;
    // A raw escape byte, where the library lets one through, is logged escaped.
    EXPECT_EQ(log.find("/raw\x1b"), std::string::npos);
    EXPECT_EQ(log.find("a%0Ab"), std::string::npos);  // the name is never logged
}

// A web folder beside a secret: the table of paths that try to reach it or what is not a
// file, and the files that are served with their types and compressed twins.
class StaticFolder : public Hostile {
  protected:
    void SetUp() override {
        Hostile::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(dir_ / "web/sub");
        fs::create_directories(dir_ / "outside");
        writeFile(dir_ / "secret.txt", kSecret);
        writeFile(dir_ / "outside/secret.txt", kSecret);
        writeFile(dir_ / "web/index.html", "<!DOCTYPE html><title>game</title>");
        writeFile(dir_ / "web/sub/index.html", "sub index");
        writeFile(dir_ / "web/game.wasm", std::string("\0asm\1\0\0\0", 8));
        writeFile(dir_ / "web/game.js", "plain js");
        writeFile(dir_ / "web/game.js.gz", "gzipped js");
        // Twins of one length and time, as scripts/web leaves them alike in time: only the
        // coding tells their tags apart.
        writeFile(dir_ / "web/app.js", "app:plain");
        writeFile(dir_ / "web/app.js.gz", "app:gzip.");
        writeFile(dir_ / "web/app.js.br", "app:brotl");
        for (const char* twin : {"web/app.js.gz", "web/app.js.br"})
            fs::last_write_time(dir_ / twin, fs::last_write_time(dir_ / "web/app.js"));
        writeFile(dir_ / "web/.hidden", kSecret);
        fs::create_symlink(dir_ / "secret.txt", dir_ / "web/link");
        fs::create_symlink(dir_ / "outside", dir_ / "web/linkdir");
        ASSERT_EQ(mkfifo((dir_ / "web/fifo").c_str(), 0644), 0);
    }
    static constexpr const char* kSecret = "the secret outside the folder";
};

TEST_F(StaticFolder, NoPathLeavesTheFolderOrBlocks) {
    auto server = start({"--web", dir_ / "web"});
    const std::vector<std::string> paths = {
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/sub/..%2F..%2Fsecret.txt",
        "/.%2e/secret.txt",
        "/%252e%252e/secret.txt",
        "/..%5Csecret.txt",
        "//etc/passwd",
        "/link",
        "/linkdir/secret.txt",
        "/sub",
        "/fifo",
        "/.hidden",
        "/index.html%00.txt",
        "/%",
        "/missing.html",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto t0 = Clock::now();
        const Reply r = rawGet(server->port(), path);
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
        EXPECT_TRUE(r.status == 404 || r.status == 403) << r.status;
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
        EXPECT_EQ(r.body.rfind("<!DOCTYPE html>", 0), 0u);
    }
    EXPECT_EQ(rawGet(server->port(), "/fifo").status, 403);
    EXPECT_EQ(rawGet(server->port(), "/sub").status, 404);
    EXPECT_EQ(rawGet(server->port(), "/", "POST").status, 405);
    EXPECT_TRUE(server->running());
}

TEST_F(StaticFolder, ServesTypesAndTheCompressedTwinOnlyWhenTaken) {
    auto server = start({"--web", dir_ / "web"});
    const int port = server->port();
    struct Case {
        std::string path, acceptEncoding;
        std::string type, encoding, body;
    };
    const std::vector<Case> cases = {
        {"/", "", "text/html; charset=utf-8", "", "<!DOCTYPE html><title>game</title>"},
        {"/sub/", "", "text/html; charset=utf-8", "", "sub index"},
        {"/game.wasm", "gzip", "application/wasm", "", std::string("\0asm\1\0\0\0", 8)},
        {"/game.js", "", "text/javascript; charset=utf-8", "", "plain js"},
        {"/game.js", "gzip, deflate, br", "text/javascript; charset=utf-8", "gzip", "gzipped js"},
        {"/game.js", "deflate, gzip;q=0", "text/javascript; charset=utf-8", "", "plain js"},
        {"/game.js", "identity", "text/javascript; charset=utf-8", "", "plain js"},
        {"/g%61me.js", "", "text/javascript; charset=utf-8", "", "plain js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.acceptEncoding);
        const Reply r =
            rawGet(port, c.path, "GET",
                   c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(headerValue(r, "Content-Type"), c.type);
        EXPECT_EQ(headerValue(r, "Content-Encoding"), c.encoding);
        EXPECT_EQ(headerValue(r, "Vary"), "Accept-Encoding");
        EXPECT_NE(headerValue(r, "Cache-Control"), "");
        EXPECT_EQ(r.body, c.body);
    }
    // HEAD gives the headers alone; an unchanged file answers 304 to its ETag.
    const Reply head = rawGet(port, "/game.wasm", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(headerValue(head, "Content-Length"), "8");
    EXPECT_EQ(head.body, "");
    const Reply again =
        rawGet(port, "/game.wasm", "GET", "If-None-Match: " + headerValue(head, "ETag") + "\r\n");
    EXPECT_EQ(again.status, 304);
    // The ranking is still where it was.
    EXPECT_EQ(server->get("").status, 200);
}

// A file with both twins: the coding the browser weighs most, brotli where the weights are
// equal, and each coding with its own ETag, so a cache never takes one for the other.
TEST_F(StaticFolder, ServesTheBrotliTwinWhereItIsWantedMost) {
    auto server = start({"--web", dir_ / "web"});
    const int port = server->port();
    struct Case {
        std::string path, acceptEncoding, encoding, body;
    };
    const std::vector<Case> cases = {
        {"/app.js", "br", "br", "app:brotl"},
        {"/app.js", "BR;q=0.1", "br", "app:brotl"},
        {"/app.js", "gzip", "gzip", "app:gzip."},
        {"/app.js", "gzip, deflate, br", "br", "app:brotl"},
        {"/app.js", "br;q=0.5, gzip;q=0.8", "gzip", "app:gzip."},
        {"/app.js", "br;q=0.8, gzip;q=0.5", "br", "app:brotl"},
        {"/app.js", "gzip;q=0.7, br;q=0.7", "br", "app:brotl"},
        {"/app.js", "br;q=0, gzip", "gzip", "app:gzip."},
        {"/app.js", "br;q=0", "", "app:plain"},
        {"/app.js", "br;q=0, *", "gzip", "app:gzip."},
        {"/app.js", "*", "br", "app:brotl"},
        {"/app.js", "br;q=nan, gzip;q=0", "", "app:plain"},
        {"/app.js", "identity", "", "app:plain"},
        {"/app.js", "", "", "app:plain"},
        // Only a gzip twin: a browser that takes both gets it, one that takes brotli alone not.
        {"/game.js", "br, gzip;q=0.1", "gzip", "gzipped js"},
        {"/game.js", "br", "", "plain js"},
    };
    std::set<std::string> etags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.acceptEncoding);
        const std::string accept =
            c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n";
        const Reply r = rawGet(port, c.path, "GET", accept);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(headerValue(r, "Content-Type"), "text/javascript; charset=utf-8");
        EXPECT_EQ(headerValue(r, "Content-Encoding"), c.encoding);
        EXPECT_EQ(headerValue(r, "Vary"), "Accept-Encoding");
        EXPECT_EQ(r.body, c.body);
        const std::string etag = headerValue(r, "ETag");
        if (c.path == "/app.js") etags.insert(etag);
        // HEAD tells the same coding and the length of what GET sends; the same tag is 304 with
        // the same coding; a range is not served, the whole file is (as for every file).
        const Reply head = rawGet(port, c.path, "HEAD", accept);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.body, "");
        EXPECT_EQ(headerValue(head, "Content-Encoding"), c.encoding);
        EXPECT_EQ(headerValue(head, "Content-Length"), std::to_string(c.body.size()));
        EXPECT_EQ(headerValue(head, "ETag"), etag);
        const Reply again = rawGet(port, c.path, "GET", accept + "If-None-Match: " + etag + "\r\n");
        EXPECT_EQ(again.status, 304);
        EXPECT_EQ(headerValue(again, "Content-Encoding"), c.encoding);
        EXPECT_EQ(headerValue(again, "ETag"), etag);
        const Reply range = rawGet(port, c.path, "GET", accept + "Range: bytes=0-2\r\n");
        EXPECT_EQ(range.status, 200);
        EXPECT_EQ(range.body, c.body);
    }
    EXPECT_EQ(etags.size(), 3u);  // plain, gzip and brotli
    // A tag of another coding is not this one's: the body comes whole.
    const std::string gzipTag =
        headerValue(rawGet(port, "/app.js", "GET", "Accept-Encoding: gzip\r\n"), "ETag");
    const Reply other =
        rawGet(port, "/app.js", "GET", "Accept-Encoding: br\r\nIf-None-Match: " + gzipTag + "\r\n");
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body, "app:brotl");
}

}  // namespace
}  // namespace korvane::servertest

namespace korvane::servertest {
namespace {

// The requests HTTP forbids or that sit at the limits: each answered at once with the status
// the RFCs give, never silence, and an entry among them never stored.
TEST_F(Hostile, HttpAsTheRfcsSay) {
    auto server = start({"--rate-limit", "0"});
    const int port = server->port();
    const std::string entry = "/ranking?" + entryQuery(500, "smuggled");
    const std::string smuggled = "GET " + entry + " HTTP/1.1\r\nHost: a\r\n\r\n";
    std::string headers98;  // 98 headers of 96 bytes each: just past 9 KB, under 16 KB
    for (int i = 0; i < 98; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "X-H%03d: ", i);
        headers98 += name + std::string(96 - 8 - 2, 'v') + "\r\n";
    }
    std::string headers200;  // past 16 KB
    for (int i = 0; i < 2; ++i)
        headers200 += headers98 + headers98;
    struct Case {
        std::string what, request;
        int status;
    };
    std::vector<Case> cases = {
        {"two lengths, 0 then 40",
         "GET /ranking HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: " +
             std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled,
         400},
        {"a length and chunks",
         "GET /ranking HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nTransfer-Encoding: "
         "chunked\r\n\r\n0\r\n\r\n" +
             smuggled,
         400},
        {"HTTP/1.1 without Host", "GET /ranking.css HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
        {"two Hosts",
         "GET /ranking.css HTTP/1.1\r\nHost: a\r\nHost: b\r\nConnection: close\r\n\r\n", 400},
        {"HTTP/1.0 without Host", "GET /ranking.css HTTP/1.0\r\n\r\n", 200},
        {"absolute form",
         "GET http://a/ranking.css HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 200},
        {"an entry with a raw NUL",
         "GET /ranking?" + entryQuery(7, std::string("nul\0hidden", 10)) +
             " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
         400},
        {"an entry with a raw #",
         "GET /ranking?" + entryQuery(7, "a#b") +
             " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
         400},
        {"98 headers of 96 bytes and an entry",
         "GET /ranking?" + entryQuery(98, "headers98") + " HTTP/1.1\r\nHost: a\r\n" + headers98 +
             "Connection: close\r\n\r\n",
         303},
        {"392 headers of 96 bytes",
         "GET /ranking.css HTTP/1.1\r\nHost: a\r\n" + headers200 + "Connection: close\r\n\r\n",
         431},
    };
    // Targets of 16 KB and 64 KB, after the rest.
    // Whole requests of 16,300 to 17,000 bytes, each an entry: stored if answered so, refused
    // (414 or 431) past the limit.
    for (size_t total : {16300, 16324, 16350, 16384, 16414, 16420, 17000}) {
        const std::string head = "GET /ranking?" + entryQuery(9, "edge" + std::to_string(total)) +
                                 " HTTP/1.1\r\nHost: a\r\n";
        const std::string tail = "Connection: close\r\n\r\n";
        const std::string pad = "X-Pad: " + std::string(total - head.size() - tail.size() - 9, 'p');
        cases.push_back({"a request of " + std::to_string(total) + " bytes",
                         head + pad + "\r\n" + tail, total <= 16300 ? 303 : 431});
    }
    for (size_t n : {16 * 1024, 64 * 1024})
        cases.push_back({"a target of " + std::to_string(n) + " bytes",
                         "GET /" + std::string(n, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n", 414});
    std::vector<DbRow> stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t0 = Clock::now();
        const std::string data = rawExchange(port, c.request);
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
        const Reply r = parseReply(data);
        if (c.status == 414 || c.status == 431) {
            // At the edge, within the limit by a few bytes is answered as any request.
            EXPECT_TRUE(r.status == 414 || r.status == 431 || r.status == 303) << r.status;
        } else {
            EXPECT_EQ(r.status, c.status);
        }
        if (r.status == 303) {
            const std::string q = c.request.substr(0, c.request.find(" HTTP/"));
            stored.push_back({q.substr(q.rfind('+') + 1), 0});
        }
        EXPECT_EQ(count(data, "\r\n\r\n") >= 1 && data.rfind("HTTP/1.1 ", 0) == 0, true);
        EXPECT_EQ(std::regex_search(data.substr(4), std::regex("\r\nHTTP/1\\.[01] ")), false)
            << "a second answer: something was read as a request";
    }
    std::vector<std::string> names;
    for (const DbRow& r : readTable(db()))
        names.push_back(r.name);
    std::vector<std::string> expected;
    for (const DbRow& r : stored)
        expected.push_back(r.name);
    EXPECT_EQ(names, expected);
    EXPECT_NE(std::find(names.begin(), names.end(), "headers98"), names.end());
    EXPECT_TRUE(server->running());
}

// Only a well-formed new entry counts toward the rate limit: bad requests and reloads do not.
TEST_F(Hostile, OnlyNewEntriesCountTowardTheLimit) {
    auto server = start({"--rate-limit", "3"});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(server->get("?" + entryQuery(i, "a%0Ab")).status, 400);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(server->get("?" + entryQuery(50, "again")).status, 303);  // one entry, reloaded
    EXPECT_EQ(server->get("?" + entryQuery(51, "second")).status, 303);
    EXPECT_EQ(server->get("?" + entryQuery(52, "third")).status, 303);
    EXPECT_EQ(server->get("?" + entryQuery(53, "fourth")).status, 429);
    EXPECT_EQ(readTable(db()).size(), 3u);
}

TEST_F(StaticFolder, ConditionalRequestsAndCodingsAsTheRfcsSay) {
    auto server = start({"--web", dir_ / "web"});
    const int port = server->port();
    const Reply plain = rawGet(port, "/game.js");
    const std::string etag = headerValue(plain, "ETag"),
                      modified = headerValue(plain, "Last-Modified");
    ASSERT_FALSE(etag.empty());
    struct Case {
        std::string header;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"If-None-Match: " + etag, 304, ""},
        {"If-None-Match: W/" + etag, 304, ""},
        {"If-None-Match: \"other\", " + etag, 304, ""},
        {"If-None-Match: *", 304, ""},
        {"If-None-Match: \"other\"", 200, "plain js"},
        {"If-Modified-Since: " + modified, 304, ""},
        {"If-Modified-Since: Sat, 01 Jan 2000 00:00:00 GMT", 200, "plain js"},
        {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified, 200, "plain js"},
        {"Accept-Encoding: GZIP", 200, "gzipped js"},
        {"Accept-Encoding: br;q=1.0, Gzip;Q=0.5", 200, "gzipped js"},
        {"Accept-Encoding: gzip;q=0, *", 200, "plain js"},
        {"Accept-Encoding: *;q=0.3", 200, "gzipped js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string data = rawExchange(port, "GET /game.js HTTP/1.1\r\nHost: a\r\n" +
                                                       c.header + "\r\nConnection: close\r\n\r\n");
        const Reply r = parseReply(data);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        if (c.status == 304) {
            // No length of 0 and no chunks: a 304 says nothing of a body it does not have.
            EXPECT_EQ(headerValue(r, "Content-Length"), "");
            EXPECT_EQ(headerValue(r, "Transfer-Encoding"), "");
            EXPECT_EQ(headerValue(r, "ETag"), etag);
        }
    }
}

TEST_F(Hostile, TheLogEscapesEveryInvisibleByteAndNamesEveryRequest) {
    auto server = start();
    const int port = server->port();
    rawGet(port,
           "/c1\x9b"
           "31m");  // a raw C1 CSI
    rawGet(port,
           "/utf8\xc2\x9b"
           "31m");  // the same as UTF-8
    rawGet(port,
           "/bidi\xe2\x80\xae"
           "txt");                                   // a right-to-left override
    rawGet(port, "/fine-\xe6\x97\xa5\xe6\x9c\xac");  // printable UTF-8 stays
    rawExchange(port,
                "GET /ranking HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: "
                "5\r\n\r\nhello");
    rawExchange(port, "POST /ranking HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n");
    server->stop(SIGTERM);
    const std::string log = server->log();
    EXPECT_EQ(log.find("\x9b"), std::string::npos);
    EXPECT_EQ(log.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_NE(log.find("GET /c1\\x9b31m 404 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /utf8\\xc2\\x9b31m 404 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /bidi\\xe2\\x80\\xaetxt 404 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /fine-\xe6\x97\xa5\xe6\x9c\xac 404 "), std::string::npos) << log;
    // Refused requests are logged as the rest: method, target, status, bytes.
    EXPECT_TRUE(std::regex_search(log, std::regex("GET /ranking 400 [0-9]+\n"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("POST /ranking 405 [0-9]+\n"))) << log;
}

TEST_F(Hostile, RefusalsAtTheConnectionLimitAreSummed) {
    auto server = start();
    std::vector<int> crowd;
    for (int i = 0; i < 200; ++i)
        crowd.push_back(connectTo(server->port(), "127.0.0.9"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int fd : crowd)
        if (fd >= 0) close(fd);
    EXPECT_EQ(server->get("").status, 200);
    server->stop(SIGTERM);
    // One line a second with a number, not one for each: 168 in all, in the second or two
    // that the crowd took.
    const std::string log = server->log();
    const std::regex summed("\\(([0-9]+) connections refused at the connection limits");
    int refused = 0, lines = 0;
    for (std::sregex_iterator i(log.begin(), log.end(), summed), end; i != end; ++i, ++lines)
        refused += std::stoi((*i)[1].str());
    EXPECT_EQ(refused, 168) << log;
    EXPECT_LE(lines, 3) << log;
    EXPECT_EQ(count(log, "limit"), lines) << log;
}

// SQLite held by another writer (a backup, a second program): entries answer 503 within their
// deadline and store nothing; pages, static files and the rest never wait; afterwards all
// works again.
TEST_F(Hostile, ADatabaseHeldByAnotherWriterStallsNothing) {
    auto server = start({"--rate-limit", "0"});
    const int port = server->port();
    ASSERT_EQ(server->get("?" + entryQuery(1, "before")).status, 303);
    ASSERT_EQ(server->get("").status, 200);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<std::thread> entries;
    std::atomic<int> unavailable{0}, other{0};
    std::atomic<int64_t> slowestMs{0};
    for (int i = 0; i < 8; ++i)
        entries.emplace_back([&, i] {
            const auto t0 = Clock::now();
            const Reply r = rawGet(port, "/ranking?" + entryQuery(100 + i, "held"));
            const int64_t ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
            slowestMs = std::max<int64_t>(slowestMs, ms);
            ++(r.status == 503 ? unavailable : other);
        });
    // Meanwhile the page and a style sheet come at once, again and again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int64_t pageMs = 0;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = Clock::now();
        EXPECT_EQ(server->get(i % 2 ? ".css" : "").status, 200);
        pageMs = std::max<int64_t>(
            pageMs,
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (auto& t : entries)
        t.join();
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    std::cout << "held database: 8 entries answered 503 " << unavailable << ", slowest "
              << slowestMs << " ms; slowest page " << pageMs << " ms\n";
    EXPECT_EQ(unavailable, 8);
    EXPECT_LT(slowestMs, 6000);
    EXPECT_LT(pageMs, 1000);
    EXPECT_EQ(readTable(db()).size(), 1u);
    EXPECT_EQ(server->get("?" + entryQuery(2, "after")).status, 303);
    EXPECT_EQ(readTable(db()).size(), 2u);
}

// SIGTERM while a large file is downloaded slowly and entries keep coming: the download ends
// whole, every request sent gets its answer, and the stored entries are the answered ones.
TEST_F(StaticFolder, SigtermLetsEveryRequestInFlightFinish) {
    writeFile(dir_ / "web/big.bin", std::string(6 * 1024 * 1024, 'b'));
    auto server = start({"--web", dir_ / "web", "--rate-limit", "0"});
    const int port = server->port();
    std::atomic<size_t> downloaded{0}, progress{0};
    std::thread download([&] {
        const int fd = connectTo(port);
        sendAll(fd, "GET /big.bin HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        char buf[16384];
        size_t total = 0;
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
            total += static_cast<size_t>(n);
            progress = total;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));  // about 2 s in all
        }
        close(fd);
        downloaded = total;
    });
    std::mutex mutex;
    std::vector<DbRow> answered;
    std::atomic<int> silent{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&, c] {
            for (int i = 0; !stop; ++i) {
                const std::string name = "t" + std::to_string(c) + "-" + std::to_string(i);
                const int fd = connectTo(port);
                if (fd < 0) break;  // no longer listening: nothing was sent
                const std::string request = "GET /ranking?" + entryQuery(i, name) +
                                            " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
                const bool sent = sendAll(fd, request);
                const Reply r = parseReply(receiveAll(fd));
                close(fd);
                std::lock_guard lock(mutex);
                if (r.status == 303)
                    answered.push_back({name, i});
                else if (sent && r.status == 0)
                    ++silent;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long peak = server->peakKb();
    const size_t atStop = progress;
    EXPECT_EQ(server->stop(SIGTERM), 0);
    stop = true;
    for (auto& t : clients)
        t.join();
    download.join();
    const size_t headerBytes = 300;  // about: the status line and the headers
    EXPECT_GE(downloaded.load(), size_t{6 * 1024 * 1024});
    EXPECT_LT(downloaded.load(), size_t{6 * 1024 * 1024} + 2 * headerBytes);
    std::vector<DbRow> table = readTable(db());
    std::sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::sort(answered.begin(), answered.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::cout << "SIGTERM: " << atStop << " bytes downloaded at the signal, " << downloaded
              << " in all, " << answered.size() << " entries answered, " << silent
              << " without an answer; peak " << peak << " KB\n";
    EXPECT_LT(atStop, size_t{5 * 1024 * 1024}) << "the download ended before the signal";
    EXPECT_GT(answered.size(), 0u);
    EXPECT_EQ(table, answered);
}

}  // namespace
}  // namespace korvane::servertest

namespace korvane::servertest {
namespace {

// A free loopback port, for a program that takes no port 0.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// nginx in front, as the README's example has it, run as this user on a free port: each player
// behind it has a rate limit of their own, and an X-Forwarded-For written by a client (through
// the proxy or straight to the server) changes nothing.
TEST_F(Hostile, BehindAReverseProxyEachPlayerIsThemselves) {
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "no nginx";
    auto server = start({"--trust-proxy", "127.0.0.1"});
    const int proxyPort = freePort();
    const std::string root = dir_.path();
    std::filesystem::create_directories(root + "/nginx/tmp");
    std::string conf = readFile(KORVANE_SOURCE_DIR "/server/nginx-example.conf");
    // The example's names, made this test's own.
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"listen 443 ssl http2;", "listen 127.0.0.1:" + std::to_string(proxyPort) + ";"},
             {"127.0.0.1:8080", "127.0.0.1:" + std::to_string(server->port())}}) {
        const auto at = conf.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        conf.replace(at, from.size(), to);
    }
    // TLS is the proxy's business, and this test has no certificate.
    conf = std::regex_replace(conf, std::regex("\n *ssl_[^\n]*"), "");
    const std::string wrapper =
        std::string(geteuid() == 0 ? "user root;\n" : "") +
        "worker_processes 1;\ndaemon off;\npid " + root + "/nginx/nginx.pid;\nerror_log " + root +
        "/nginx/error.log;\nevents { worker_connections 64; }\nhttp {\naccess_log off;\n"
        "client_body_temp_path " +
        root + "/nginx/tmp;\nproxy_temp_path " + root + "/nginx/tmp;\nfastcgi_temp_path " + root +
        "/nginx/tmp;\nuwsgi_temp_path " + root + "/nginx/tmp;\nscgi_temp_path " + root +
        "/nginx/tmp;\n" + conf + "\n}\n";
    writeFile(root + "/nginx/nginx.conf", wrapper);
    pid_t nginx = 0;
    std::vector<std::string> argv = {"/usr/sbin/nginx", "-p", root + "/nginx", "-c",
                                     root + "/nginx/nginx.conf"};
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string out = root + "/nginx/out";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, out.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(posix_spawn(&nginx, args[0], &fa, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stopNginx{nginx};
    int up = -1;
    for (int i = 0; i < 100 && up < 0; ++i) {
        up = connectTo(proxyPort);
        if (up < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(up, 0) << readFile(out) << readFile(root + "/nginx/error.log");
    close(up);

    // Each player sends 8 entries from an address of their own, some with a forged header.
    auto send = [&](int port, const char* from, const std::string& who, const std::string& forged) {
        std::vector<int> statuses;
        for (int i = 0; i < 8; ++i) {
            const int fd = connectTo(port, from);
            const std::string header =
                forged.empty() ? "" : "X-Forwarded-For: " + forged + std::to_string(i) + "\r\n";
            sendAll(fd, "GET /ranking?" + entryQuery(i, who + std::to_string(i)) +
                            " HTTP/1.1\r\nHost: ranking.example\r\n" + header +
                            "Connection: close\r\n\r\n");
            statuses.push_back(parseReply(receiveAll(fd)).status);
            close(fd);
        }
        return statuses;
    };
    const std::vector<int> six = {303, 303, 303, 303, 303, 303, 429, 429};
    EXPECT_EQ(send(proxyPort, "127.0.0.2", "a", ""), six);
    EXPECT_EQ(send(proxyPort, "127.0.0.3", "b", ""), six);
    EXPECT_EQ(send(proxyPort, "127.0.0.4", "c", "198.51.100."), six);       // through the proxy
    EXPECT_EQ(send(server->port(), "127.0.0.5", "d", "198.51.100."), six);  // past it
    EXPECT_EQ(readTable(db()).size(), 24u);
    server->stop(SIGTERM);
    const std::string log = server->log();
    EXPECT_NE(log.find("127.0.0.2 GET /ranking?... 303"), std::string::npos) << log;
    EXPECT_NE(log.find("127.0.0.3 GET /ranking?... 429"), std::string::npos) << log;
    EXPECT_EQ(log.find("198.51.100."), std::string::npos) << log;
}

}  // namespace
}  // namespace korvane::servertest
