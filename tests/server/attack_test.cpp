// The ranking server against hostile clients, each test a running server with a fresh
// database: slow senders, huge headers, bodies and methods it never takes, forged log lines,
// and paths that try to leave the web folder. Afterwards the table holds only valid entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <iostream>
#include <regex>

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
              << "/40\n";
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

}  // namespace
}  // namespace korvane::servertest
