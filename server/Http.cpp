#include "Http.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "Util.h"

namespace korvane::ranking {

namespace {

std::string utcNow() {
    const time_t t = std::time(nullptr);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char buf[32];
    return std::string(buf, strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm));
}

// One connection as the layer follows it. `start` and the flags are read by the deadline
// thread; the rest belongs to the thread that serves the connection.
struct Conn {
    int fd = -1;
    std::string address;
    std::atomic<int64_t> start{0};  // the current request's first moment
    std::atomic<bool> answering{false};
    bool cut = false;  // guarded by the server's mutex
    std::string target;
    std::string method;
    bool presented = false;
    int status = 0;
    uint64_t size = 0;
};

std::string peerAddress(MHD_Connection* c) {
    const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "-";
    const sockaddr* sa = info->client_addr;
    const socklen_t len = sa->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    char host[NI_MAXHOST];
    if (getnameinfo(sa, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return "-";
    return host;
}

// The target as logged: the path escaped, and of the query only that there was one (it
// holds a player's name).
std::string loggedTarget(const std::string& target) {
    const auto q = target.find('?');
    return logEscape(target.substr(0, q)) + (q == std::string::npos ? "" : "?...");
}

}  // namespace

std::string logEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

void logLine(const std::string& line) {
    // One write per line, so that lines from several requests never interleave.
    const std::string s = utcNow() + " " + line + "\n";
    std::fwrite(s.data(), 1, s.size(), stderr);
}

std::optional<std::string> HttpRequest::query() const {
    const auto q = target.find('?');
    if (q == std::string::npos) return std::nullopt;
    return target.substr(q + 1);
}

std::optional<std::string> HttpRequest::header(const char* name) const {
    const char* v = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    if (!v) return std::nullopt;
    return std::string(v);
}

HttpResponse::HttpResponse(HttpResponse&& o) noexcept
    : status(o.status),
      headers(std::move(o.headers)),
      body(std::move(o.body)),
      fd(std::exchange(o.fd, -1)),
      fdSize(o.fdSize) {}

HttpResponse& HttpResponse::operator=(HttpResponse&& o) noexcept {
    if (this != &o) {
        if (fd >= 0) ::close(fd);
        status = o.status;
        headers = std::move(o.headers);
        body = std::move(o.body);
        fd = std::exchange(o.fd, -1);
        fdSize = o.fdSize;
    }
    return *this;
}

HttpResponse::~HttpResponse() {
    if (fd >= 0) ::close(fd);
}

struct HttpServer::Impl {
    HttpHandler handler;
    HttpErrorPage errorPage;
    std::vector<std::pair<std::string, std::string>> common;
    HttpLimits limits;
    MHD_Daemon* daemon = nullptr;
    int listenFd = -1;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::unordered_set<Conn*> conns;
    std::thread deadlines;

    std::optional<HttpResponse> refusal(const HttpRequest& req);
    HttpResponse answer(const HttpRequest& req);
    void send(MHD_Connection* c, Conn& conn, HttpResponse&& res);
    void watchDeadlines();
    void cutLate(int64_t now);
    int openListener(const std::string& host, int port, std::string& error);

    static void onConnection(void* cls, MHD_Connection* c, void** socketContext,
                             MHD_ConnectionNotificationCode code);
    static void* onUri(void* cls, const char* uri, MHD_Connection* c);
    static MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method,
                                const char* version, const char* upload, size_t* uploadSize,
                                void** requestContext);
    static void onCompleted(void* cls, MHD_Connection* c, void** requestContext,
                            MHD_RequestTerminationCode code);
    static size_t keepEscapes(void*, MHD_Connection*, char* s) { return std::strlen(s); }
    static void onLibraryMessage(void*, const char* format, va_list ap);
};

void HttpServer::Impl::onConnection(void* cls, MHD_Connection* c, void** socketContext,
                                    MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* conn = new Conn;
        const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        conn->fd = info ? info->connect_fd : -1;
        conn->address = peerAddress(c);
        conn->start = steadyMs();
        *socketContext = conn;
        std::lock_guard lock(self->mutex);
        self->conns.insert(conn);
        return;
    }
    auto* conn = static_cast<Conn*>(*socketContext);
    if (!conn) return;
    {
        // The descriptor is still open here; once the connection leaves the set, the deadline
        // thread no longer touches it.
        std::lock_guard lock(self->mutex);
        self->conns.erase(conn);
    }
    if (!conn->target.empty() && !conn->presented)
        logLine(conn->address + " - " + loggedTarget(conn->target) + " refused while reading");
    delete conn;
    *socketContext = nullptr;
}

void* HttpServer::Impl::onUri(void*, const char* uri, MHD_Connection* c) {
    const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* conn = info ? static_cast<Conn*>(info->socket_context) : nullptr;
    if (conn) {
        conn->target = uri ? uri : "";
        conn->presented = false;
    }
    return conn;
}

MHD_Result HttpServer::Impl::onRequest(void* cls, MHD_Connection* c, const char*,
                                       const char* method, const char*, const char*,
                                       size_t* uploadSize, void** requestContext) {
    auto* self = static_cast<Impl*>(cls);
    auto* conn = static_cast<Conn*>(*requestContext);
    if (!conn) return MHD_NO;
    HttpRequest req;
    req.method = method;
    req.target = conn->target;
    req.address = conn->address;
    req.head = req.method == "HEAD";
    req.connection = c;
    if (!conn->presented) {
        // The headers are in. A request that is refused is answered now, before any body is
        // read; the library then reads nothing more on the connection and closes it.
        conn->presented = true;
        conn->answering = true;
        conn->method = method;
        if (std::optional<HttpResponse> no = self->refusal(req))
            self->send(c, *conn, std::move(*no));
        return MHD_YES;  // answered on the next call, which keeps the connection open
    }
    if (*uploadSize != 0) {
        *uploadSize = 0;  // cannot happen: a request with a body is refused above
        return MHD_YES;
    }
    self->send(c, *conn, self->answer(req));
    return MHD_YES;
}

std::optional<HttpResponse> HttpServer::Impl::refusal(const HttpRequest& req) {
    // A body, announced by either header, is never read, so no part of it is ever taken for
    // a request.
    const auto length = req.header("Content-Length");
    const bool body = req.header("Transfer-Encoding") || (length && *length != "0");
    if (req.method != "GET" && req.method != "HEAD") {
        HttpResponse res = errorPage(405, "The ranking takes only GET and HEAD requests.");
        res.header("Allow", "GET, HEAD");
        return res;
    }
    if (body) return errorPage(400, "A GET or HEAD request carries no body.");
    return std::nullopt;
}

HttpResponse HttpServer::Impl::answer(const HttpRequest& req) {
    try {
        return handler(req);
    } catch (const std::exception& e) {
        logLine("error: " + logEscape(e.what()));
    } catch (...) {
        logLine("error: unknown");
    }
    return errorPage(500, "The ranking is not available just now. Nothing was stored.");
}

void HttpServer::Impl::send(MHD_Connection* c, Conn& conn, HttpResponse&& res) {
    MHD_Response* r = nullptr;
    conn.status = res.status;
    conn.size = res.size();
    if (res.fd >= 0) {
        r = MHD_create_response_from_fd64(res.fdSize, res.fd);
        if (r) res.fd = -1;  // the library closes it with the response
    } else {
        r = MHD_create_response_from_buffer(res.body.size(), res.body.data(),
                                            MHD_RESPMEM_MUST_COPY);
    }
    if (!r) return;  // no memory: the library closes the connection
    for (const auto& [k, v] : common)
        MHD_add_response_header(r, k.c_str(), v.c_str());
    for (const auto& [k, v] : res.headers)
        MHD_add_response_header(r, k.c_str(), v.c_str());
    MHD_queue_response(c, static_cast<unsigned>(res.status), r);
    MHD_destroy_response(r);
}

void HttpServer::Impl::onCompleted(void*, MHD_Connection*, void** requestContext,
                                   MHD_RequestTerminationCode code) {
    auto* conn = static_cast<Conn*>(*requestContext);
    if (!conn) return;
    logLine(conn->address + " " + logEscape(conn->method) + " " + loggedTarget(conn->target) + " " +
            std::to_string(conn->status) + " " + std::to_string(conn->size) +
            (code == MHD_REQUEST_TERMINATED_COMPLETED_OK ? "" : " (cut short)"));
    // The next request on this connection has its own deadline.
    conn->target.clear();
    conn->answering = false;
    conn->start = steadyMs();
}

void HttpServer::Impl::onLibraryMessage(void*, const char* format, va_list ap) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, ap);
    std::string s = buf;
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    logLine("http: " + logEscape(s));
}

void HttpServer::Impl::cutLate(int64_t now) {
    for (Conn* conn : conns) {
        const int64_t limit = conn->answering ? limits.exchangeMs : limits.requestMs;
        if (conn->cut || now - conn->start < limit || conn->fd < 0) continue;
        // The library sees the connection end and closes it in its own time.
        shutdown(conn->fd, SHUT_RDWR);
        conn->cut = true;
        logLine(conn->address + " - - closed: " + (conn->answering ? "its answer" : "its request") +
                " took too long");
    }
}

void HttpServer::Impl::watchDeadlines() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        wake.wait_for(lock, std::chrono::milliseconds(250));
        cutLate(steadyMs());
    }
}

int HttpServer::Impl::openListener(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found)) {
        error = gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 128) != 0) {
            error = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    listenFd = fd;
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

HttpServer::HttpServer(HttpHandler handler, HttpErrorPage errorPage,
                       std::vector<std::pair<std::string, std::string>> commonHeaders,
                       HttpLimits limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->errorPage = std::move(errorPage);
    impl_->common = std::move(commonHeaders);
    impl_->limits = limits;
}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::start(const std::string& host, int port, std::string& error) {
    Impl& m = *impl_;
    const int bound = m.openListener(host, port, error);
    if (bound < 0) return -1;
    const HttpLimits& l = m.limits;
    m.daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG, 0,
        nullptr, nullptr, &Impl::onRequest, &m, MHD_OPTION_EXTERNAL_LOGGER, &Impl::onLibraryMessage,
        &m, MHD_OPTION_LISTEN_SOCKET, m.listenFd, MHD_OPTION_THREAD_POOL_SIZE, l.threads,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, l.connectionMemory, MHD_OPTION_CONNECTION_LIMIT,
        l.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, l.connectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, l.idleSeconds, MHD_OPTION_NOTIFY_CONNECTION,
        &Impl::onConnection, &m, MHD_OPTION_URI_LOG_CALLBACK, &Impl::onUri, &m,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, &m, MHD_OPTION_UNESCAPE_CALLBACK,
        &Impl::keepEscapes, &m, MHD_OPTION_END);
    if (!m.daemon) {
        ::close(m.listenFd);
        m.listenFd = -1;
        error = "the HTTP library did not start";
        return -1;
    }
    m.deadlines = std::thread([&m] { m.watchDeadlines(); });
    return bound;
}

void HttpServer::stop() {
    Impl& m = *impl_;
    if (!m.daemon) return;
    // No new connections; the answers being made finish, then every connection closes.
    const MHD_socket listener = MHD_quiesce_daemon(m.daemon);
    MHD_stop_daemon(m.daemon);
    m.daemon = nullptr;
    if (listener != MHD_INVALID_SOCKET) ::close(listener);
    m.listenFd = -1;
    {
        std::lock_guard lock(m.mutex);
        m.stopping = true;
    }
    m.wake.notify_all();
    if (m.deadlines.joinable()) m.deadlines.join();
}

}  // namespace korvane::ranking
