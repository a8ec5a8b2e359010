// The server's HTTP layer on GNU libmicrohttpd: the library reads and parses every request
// within its limits; this layer adds a deadline per request, refuses what a ranking never
// takes (bodies, methods other than GET and HEAD) and what HTTP itself forbids (two lengths,
// no Host), runs the work that waits on the database on threads of its own, and logs one
// escaped line per request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Metrics.h"
#include "Proxy.h"

namespace korvane::ranking {

// What a request may cost. The defaults are the server's; tests use them as they are.
struct HttpLimits {
    // The request line and headers together: more is refused (414 for a long target, 431).
    size_t headerBytes = 16 * 1024;
    // Memory for one connection, more than `headerBytes` so that the library always has
    // room to answer a request it reads whole; a request line or headers beyond it are
    // refused by the library while it reads them.
    size_t connectionMemory = 48 * 1024;
    unsigned connections = 512;  // open connections in total
    unsigned connectionsPerAddress = 32;
    unsigned idleSeconds = 10;    // silence on a connection before it is closed
    int64_t requestMs = 10000;    // from the first byte of a request to its last
    int64_t exchangeMs = 120000;  // from the first byte of a request to its answer sent
    unsigned threads = 4;         // threads that read requests and send answers
    // Work that waits on the database runs on threads of its own, so that nothing else ever
    // waits for it: at most `queue` requests wait for one of `workers`, and each must be
    // answered within `workMs` of its headers, or gets 503.
    unsigned workers = 4;
    size_t queue = 64;
    int64_t workMs = 5000;
};

struct HttpRequest {
    std::string method;
    std::string target;   // path, and "?" and the query if there is one (origin-form)
    std::string address;  // the client's address, as text (through a trusted proxy: its)
    std::string peer;     // the address of the connection
    bool http11 = true;
    bool head = false;       // a HEAD request: the answer's headers only
    int64_t deadlineMs = 0;  // the steady clock's time by which work must be answered
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order

    std::string path() const { return target.substr(0, target.find('?')); }
    std::optional<std::string> query() const;  // after the "?", if there is one
    // The first header of that name (in any case), or none.
    std::optional<std::string> header(std::string_view name) const;
    // Every value of the headers of that name, in order.
    std::vector<std::string> headerValues(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A file's contents in place of the body: an open descriptor (taken over and closed
    // by the server) and its size.
    int fd = -1;
    uint64_t fdSize = 0;

    HttpResponse() = default;
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;
    HttpResponse(HttpResponse&& o) noexcept;
    HttpResponse& operator=(HttpResponse&& o) noexcept;
    ~HttpResponse();
    void header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
    uint64_t size() const { return fd >= 0 ? fdSize : body.size(); }
};

// Answers a request at once, or says (with nothing) that it needs the database: then `work`
// answers it on a worker thread.
using HttpHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;
using HttpWork = std::function<HttpResponse(const HttpRequest&)>;
// Builds the answer for a failure the layer itself finds: status and a sentence.
using HttpErrorPage = std::function<HttpResponse(int status, const std::string& message)>;

// Every byte outside printable ASCII and valid, printable UTF-8 as \xNN (controls C0 and C1,
// DEL, direction marks and overrides, invisible and unassigned characters, broken UTF-8), and
// backslash too. One log field never breaks a line, reorders one, nor sends a terminal an
// escape sequence.
std::string logEscape(std::string_view text);
// One line on standard error, with the time in front; lines never interleave.
void logLine(const std::string& line);

class HttpServer {
  public:
    HttpServer(HttpHandler handler, HttpWork work, HttpErrorPage errorPage,
               std::vector<std::pair<std::string, std::string>> commonHeaders,
               HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host:port (port 0: a free one) and serves from threads of its own.
    // Returns the port, or -1 with the reason in `error`.
    int start(const std::string& host, int port, std::string& error);
    // Takes the client's address from a trusted proxy's headers; counts into `metrics`.
    // Both before start().
    void trustProxies(TrustedProxies proxies);
    void count(Metrics* metrics);
    // Stops taking connections, lets the requests in progress finish for up to `drainMs`,
    // then closes every connection.
    void stop(int64_t drainMs = 0);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::ranking
