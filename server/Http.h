// The server's HTTP layer on GNU libmicrohttpd: the library reads and parses every request
// within its limits; this layer adds a deadline per request, refuses what a ranking never
// takes (bodies, methods other than GET and HEAD) and logs one escaped line per request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct MHD_Connection;

namespace korvane::ranking {

// What a request may cost. The defaults are the server's; tests use them as they are.
struct HttpLimits {
    // Memory for one connection: request line, headers and the answer's buffer. A request
    // whose line and headers do not fit is refused while it is read (414 or 431).
    size_t connectionMemory = 16 * 1024;
    unsigned connections = 512;  // open connections in total
    unsigned connectionsPerAddress = 32;
    unsigned idleSeconds = 10;    // silence on a connection before it is closed
    int64_t requestMs = 10000;    // from the first byte of a request to its last
    int64_t exchangeMs = 120000;  // from the first byte of a request to its answer sent
    unsigned threads = 4;
};

struct HttpRequest {
    std::string method;
    std::string target;   // exactly as sent: path, and "?" and the query if there is one
    std::string address;  // the peer's address, as text
    bool head = false;    // a HEAD request: the answer's headers only
    MHD_Connection* connection = nullptr;

    std::string path() const { return target.substr(0, target.find('?')); }
    std::optional<std::string> query() const;  // after the "?", if there is one
    std::optional<std::string> header(const char* name) const;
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

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// Builds the answer for a failure the layer itself finds: status and a sentence.
using HttpErrorPage = std::function<HttpResponse(int status, const std::string& message)>;

// Every byte below 0x20, DEL and backslash as \xNN; the rest as it is. One log field never
// breaks a line nor sends a terminal an escape sequence.
std::string logEscape(std::string_view text);
// One line on standard error, with the time in front; lines never interleave.
void logLine(const std::string& line);

class HttpServer {
  public:
    HttpServer(HttpHandler handler, HttpErrorPage errorPage,
               std::vector<std::pair<std::string, std::string>> commonHeaders,
               HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host:port (port 0: a free one) and serves from threads of its own.
    // Returns the port, or -1 with the reason in `error`.
    int start(const std::string& host, int port, std::string& error);
    // Stops taking connections, lets the answers in progress finish, closes the rest.
    void stop();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::ranking
