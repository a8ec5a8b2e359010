#include "Http.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "Entry.h"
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
// thread; `pending`, `working` and `closed` are guarded by the server's mutex; the rest belongs
// to the thread that serves the connection.
struct Conn {
    int fd = -1;
    std::string peer;
    std::string client;             // the peer, or through a trusted proxy the address it names
    std::atomic<int64_t> start{0};  // the current request's first moment
    std::atomic<bool> answering{false};
    bool cut = false;
    bool working = false;  // its work is with a worker; the connection is suspended
    bool closed = false;   // the library is done with it while its work went on
    std::optional<HttpResponse> pending;
    std::optional<HttpRequest> request;  // presented, to be answered on the library's next call
    const char* uri = nullptr;           // the request line's target in the library's buffer
    std::string target;
    std::string method;
    bool presented = false;
    int status = 0;
    uint64_t size = 0;
};

struct Job {
    MHD_Connection* connection;
    Conn* conn;
    HttpRequest req;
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

// The target as logged: the path escaped (its first 256 bytes), and of the query only that
// there was one (it holds a player's name).
std::string loggedTarget(const std::string& target) {
    constexpr size_t kShown = 256;
    if (target.empty()) return "-";
    const auto q = target.find('?');
    const std::string path = target.substr(0, q);
    return logEscape(path.substr(0, kShown)) + (path.size() > kShown ? "[...]" : "") +
           (q == std::string::npos ? "" : "?...");
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                         const char* value, size_t valueSize) {
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    headers->emplace_back(std::string(key, keySize),
                          value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

// An absolute-form target ("http://host/path?q") as the origin-form the server serves.
std::string originForm(const std::string& target) {
    for (const char* scheme : {"http://", "https://"}) {
        const size_t n = std::strlen(scheme);
        if (target.size() >= n && strncasecmp(target.c_str(), scheme, n) == 0) {
            const size_t path = target.find_first_of("/?", n);
            if (path == std::string::npos) return "/";
            return target[path] == '?' ? "/" + target.substr(path) : target.substr(path);
        }
    }
    return target;
}

}  // namespace

std::string logEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A character of valid UTF-8 that shows itself stays; anything else is escaped byte
        // by byte.
        size_t next = i;
        uint32_t cp = 0;
        const bool decoded = c >= 0x80 && nextCodePoint(text, next, cp);
        if (decoded && cp > 0x9F && !hiddenCodePoint(cp)) {
            out.append(text.substr(i, next - i));
            i = next;
            continue;
        }
        const size_t end = decoded ? next : i + 1;
        for (; i < end; ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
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

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0)
            return v;
    return std::nullopt;
}

std::vector<std::string> HttpRequest::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0)
            values.push_back(v);
    return values;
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
    HttpWork work;
    HttpErrorPage errorPage;
    std::vector<std::pair<std::string, std::string>> common;
    HttpLimits limits;
    TrustedProxies proxies;
    Metrics* metrics = nullptr;
    MHD_Daemon* daemon = nullptr;
    int listenFd = -1;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> draining{false};
    std::unordered_set<Conn*> conns;
    std::thread deadlines;
    std::atomic<uint64_t> atLimit{0};  // connections refused at a limit, not yet logged

    std::deque<Job> queue;  // guarded by `mutex`
    std::condition_variable queued;
    bool workersStop = false;
    std::vector<std::thread> workers;

    std::optional<HttpResponse> refusal(const HttpRequest& req, size_t headerBytes);
    std::optional<HttpResponse> answer(const HttpRequest& req);
    void dispatch(MHD_Connection* c, Conn& conn, HttpRequest&& req);
    HttpResponse failed(const char* what);
    void send(MHD_Connection* c, Conn& conn, HttpResponse&& res, bool close = false);
    void runWork();
    void finishWork(Job& job, HttpResponse&& res);
    void watchDeadlines();
    void cutLate(int64_t now);
    size_t busy();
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
    static void onLibraryMessage(void* cls, const char* format, va_list ap);
};

void HttpServer::Impl::onConnection(void* cls, MHD_Connection* c, void** socketContext,
                                    MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* conn = new Conn;
        const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        conn->fd = info ? info->connect_fd : -1;
        conn->peer = peerAddress(c);
        conn->start = steadyMs();
        *socketContext = conn;
        if (self->metrics) self->metrics->opened();
        std::lock_guard lock(self->mutex);
        self->conns.insert(conn);
        return;
    }
    auto* conn = static_cast<Conn*>(*socketContext);
    if (!conn) return;
    *socketContext = nullptr;
    if (self->metrics) self->metrics->closed();
    if (!conn->target.empty() && !conn->presented) {
        // The library refused the request while reading it: its line or its headers did not
        // fit the connection's memory, or did not parse.
        logLine(conn->peer + " - " + loggedTarget(conn->target) + " 431 - (refused while reading)");
        if (self->metrics) self->metrics->request(431);
    }
    std::lock_guard lock(self->mutex);
    // The descriptor is still open here; once the connection leaves the set, the deadline
    // thread no longer touches it.
    self->conns.erase(conn);
    if (conn->working)
        conn->closed = true;  // its worker deletes it
    else
        delete conn;
}

void* HttpServer::Impl::onUri(void*, const char* uri, MHD_Connection* c) {
    const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* conn = info ? static_cast<Conn*>(info->socket_context) : nullptr;
    if (conn) {
        conn->uri = uri;
        conn->target = uri ? uri : "";
        conn->presented = false;
    }
    return conn;
}

MHD_Result HttpServer::Impl::onRequest(void* cls, MHD_Connection* c, const char*,
                                       const char* method, const char* version, const char*,
                                       size_t* uploadSize, void** requestContext) {
    auto* self = static_cast<Impl*>(cls);
    auto* conn = static_cast<Conn*>(*requestContext);
    if (!conn) return MHD_NO;
    if (conn->presented) {
        *uploadSize = 0;  // a body is refused when presented, and never arrives
        std::optional<HttpRequest> req;
        req.swap(conn->request);
        if (req) {
            // The library's second call, once it knows no body follows: an answer queued now
            // keeps the connection open for the next request.
            self->dispatch(c, *conn, std::move(*req));
            return MHD_YES;
        }
        // Called again after the work: its answer is ready.
        std::optional<HttpResponse> ready;
        {
            std::lock_guard lock(self->mutex);
            ready.swap(conn->pending);
        }
        if (ready) self->send(c, *conn, std::move(*ready));
        return MHD_YES;
    }
    // The headers are in. Whatever is refused is answered now, before any body is read, and
    // the connection closes after it, so nothing that follows is ever taken for a request.
    conn->presented = true;
    conn->answering = true;
    conn->method = method;
    HttpRequest req;
    req.method = method;
    req.peer = conn->peer;
    req.http11 = version && std::strcmp(version, MHD_HTTP_VERSION_1_1) == 0;
    req.head = req.method == "HEAD";
    req.deadlineMs = steadyMs() + self->limits.workMs;
    MHD_get_connection_values_n(c, MHD_HEADER_KIND, &collectHeader, &req.headers);
    size_t headerBytes = conn->target.size() + req.method.size() + 12;
    for (const auto& [k, v] : req.headers)
        headerBytes += k.size() + v.size() + 4;
    // A NUL in the request line ends the target the library hands over early: the version
    // then starts further on than the target's end.
    const bool nul = conn->uri && version && version > conn->uri + conn->target.size() + 1 &&
                     version < conn->uri + self->limits.connectionMemory;
    req.target = originForm(conn->target);
    conn->target = req.target;
    req.address = self->proxies.empty()
                      ? conn->peer
                      : self->proxies.client(conn->peer, req.headerValues("X-Forwarded-For"),
                                             req.headerValues("Forwarded"));
    conn->client = req.address;
    if (nul) {
        self->send(c, *conn, self->errorPage(400, "The request line holds a NUL."), true);
        return MHD_YES;
    }
    if (std::optional<HttpResponse> no = self->refusal(req, headerBytes)) {
        self->send(c, *conn, std::move(*no), true);
        return MHD_YES;
    }
    conn->request = std::move(req);
    return MHD_YES;
}

void HttpServer::Impl::dispatch(MHD_Connection* c, Conn& conn, HttpRequest&& req) {
    if (std::optional<HttpResponse> res = answer(req)) {
        send(c, conn, std::move(*res));
        return;
    }
    // The database's work: on a worker thread, while the connection waits without a thread.
    // The library's own calls are made outside this server's lock.
    MHD_suspend_connection(c);
    bool queuedIt = false;
    {
        std::lock_guard lock(mutex);
        if (queue.size() < limits.queue && !workersStop) {
            conn.working = true;
            queue.push_back(Job{c, &conn, std::move(req)});
            queuedIt = true;
        } else {
            HttpResponse busy = errorPage(503, "The ranking is busy just now. Nothing was stored.");
            busy.header("Retry-After", "5");
            conn.pending = std::move(busy);
        }
    }
    if (queuedIt)
        queued.notify_one();
    else
        MHD_resume_connection(c);
}

// What HTTP forbids or the ranking never takes, refused before anything else.
std::optional<HttpResponse> HttpServer::Impl::refusal(const HttpRequest& req, size_t headerBytes) {
    if (req.target.size() > limits.headerBytes) return errorPage(414, "The request is too long.");
    if (headerBytes > limits.headerBytes)
        return errorPage(431, "The request's headers are too large.");
    if (req.target.empty() || req.target[0] != '/')
        return errorPage(400, "The request's target is not a path.");
    const size_t hosts = req.headerValues("Host").size();
    if (hosts > 1 || (req.http11 && hosts == 0))
        return errorPage(400, "The request must name its host once.");
    // Two lengths, or a length and a coding, can be read two ways: by a proxy one way, here
    // the other, and what one takes for a body the other takes for a request.
    const std::vector<std::string> lengths = req.headerValues("Content-Length");
    const std::vector<std::string> codings = req.headerValues("Transfer-Encoding");
    if (lengths.size() > 1 || codings.size() > 1 || (!lengths.empty() && !codings.empty()))
        return errorPage(400, "The request's length is given more than once.");
    if (req.method != "GET" && req.method != "HEAD") {
        HttpResponse res = errorPage(405, "The ranking takes only GET and HEAD requests.");
        res.header("Allow", "GET, HEAD");
        return res;
    }
    // A body, announced by either header, is never read.
    if (!codings.empty() || (!lengths.empty() && lengths[0] != "0"))
        return errorPage(400, "A GET or HEAD request carries no body.");
    return std::nullopt;
}

HttpResponse HttpServer::Impl::failed(const char* what) {
    logLine(std::string("error: ") + logEscape(what));
    return errorPage(500, "The ranking is not available just now. Nothing was stored.");
}

std::optional<HttpResponse> HttpServer::Impl::answer(const HttpRequest& req) {
    try {
        return handler(req);
    } catch (const std::exception& e) {
        return failed(e.what());
    } catch (...) {
        return failed("unknown");
    }
}

void HttpServer::Impl::runWork() {
    while (true) {
        std::unique_lock lock(mutex);
        queued.wait(lock, [&] { return workersStop || !queue.empty(); });
        if (queue.empty()) return;
        Job job = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        HttpResponse res;
        if (steadyMs() >= job.req.deadlineMs) {
            // It waited its whole time for a worker: the database is slow or away.
            res = errorPage(503, "The ranking is not available just now. Nothing was stored.");
            res.header("Retry-After", "5");
        } else {
            try {
                res = work(job.req);
            } catch (const std::exception& e) {
                res = failed(e.what());
            } catch (...) {
                res = failed("unknown");
            }
        }
        finishWork(job, std::move(res));
    }
}

void HttpServer::Impl::finishWork(Job& job, HttpResponse&& res) {
    bool closed = false;
    {
        std::lock_guard lock(mutex);
        job.conn->working = false;
        closed = job.conn->closed;
        if (!closed) job.conn->pending = std::move(res);
    }
    if (closed) {
        delete job.conn;
        return;
    }
    // A suspended connection is never closed meanwhile: the library leaves it alone.
    MHD_resume_connection(job.connection);
}

void HttpServer::Impl::send(MHD_Connection* c, Conn& conn, HttpResponse&& res, bool close) {
    MHD_Response* r = nullptr;
    conn.status = res.status;
    conn.size = res.status == 304 || res.status == 204 ? 0 : res.size();
    if (res.status == 304) {
        // A 304 has no body, and says no length: the library would give a buffer's 0.
        r = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 64,
            [](void*, uint64_t, char*, size_t) -> ssize_t {
                return MHD_CONTENT_READER_END_OF_STREAM;
            },
            nullptr, nullptr);
    } else if (res.fd >= 0) {
        r = MHD_create_response_from_fd64(res.fdSize, res.fd);
        if (r) res.fd = -1;  // the library closes it with the response
    } else {
        r = MHD_create_response_from_buffer(res.body.size(), res.body.data(),
                                            MHD_RESPMEM_MUST_COPY);
    }
    if (!r) return;  // no memory: the library closes the connection
    // Sent as HTTP/1.0 would: no length of 0 and no chunks for what has no body; the
    // connection closes after it.
    if (res.status == 304)
        MHD_set_response_options(r, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);

    for (const auto& [k, v] : common)
        MHD_add_response_header(r, k.c_str(), v.c_str());
    for (const auto& [k, v] : res.headers)
        MHD_add_response_header(r, k.c_str(), v.c_str());
    // While the server stops, every answer is a connection's last.
    if (close || draining) MHD_add_response_header(r, "Connection", "close");
    MHD_queue_response(c, static_cast<unsigned>(res.status), r);
    MHD_destroy_response(r);
}

void HttpServer::Impl::onCompleted(void* cls, MHD_Connection*, void** requestContext,
                                   MHD_RequestTerminationCode code) {
    auto* self = static_cast<Impl*>(cls);
    auto* conn = static_cast<Conn*>(*requestContext);
    if (!conn) return;
    if (conn->presented) {
        logLine(logEscape(conn->client.empty() ? conn->peer : conn->client) + " " +
                logEscape(conn->method) + " " + loggedTarget(conn->target) + " " +
                std::to_string(conn->status) + " " + std::to_string(conn->size) +
                (code == MHD_REQUEST_TERMINATED_COMPLETED_OK ? "" : " (cut short)"));
        if (self->metrics) self->metrics->request(conn->status);
    }
    // The next request on this connection has its own deadline.
    conn->target.clear();
    conn->presented = false;
    conn->uri = nullptr;
    conn->status = 0;
    conn->answering = false;
    conn->start = steadyMs();
}

void HttpServer::Impl::onLibraryMessage(void* cls, const char* format, va_list ap) {
    auto* self = static_cast<Impl*>(cls);
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, ap);
    std::string s = buf;
    // A crowd at the connection limits would write a line each: they are summed instead.
    if (s.find("connection limit") != std::string::npos ||
        s.find("per IP connection") != std::string::npos) {
        ++self->atLimit;
        return;
    }
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    logLine("http: " + logEscape(s));
}

void HttpServer::Impl::cutLate(int64_t now) {
    for (Conn* conn : conns) {
        const int64_t limit = conn->answering ? limits.exchangeMs : limits.requestMs;
        if (conn->cut || conn->working || now - conn->start < limit || conn->fd < 0) continue;
        // The library sees the connection end and closes it in its own time.
        shutdown(conn->fd, SHUT_RDWR);
        conn->cut = true;
        logLine(conn->peer + " " + (conn->presented ? logEscape(conn->method) : "-") + " " +
                loggedTarget(conn->target) + " 408 0 (closed: " +
                (conn->answering ? "its answer" : "its request") + " took too long)");
    }
}

void HttpServer::Impl::watchDeadlines() {
    std::unique_lock lock(mutex);
    int64_t lastSum = steadyMs();
    while (!stopping) {
        wake.wait_for(lock, std::chrono::milliseconds(250));
        const int64_t now = steadyMs();
        cutLate(now);
        if (now - lastSum >= 1000) {
            lastSum = now;
            if (const uint64_t n = atLimit.exchange(0))
                logLine("- - - 503 0 (" + std::to_string(n) +
                        " connections refused at the connection limits in the last second)");
        }
    }
}

size_t HttpServer::Impl::busy() {
    std::lock_guard lock(mutex);
    size_t n = queue.size();
    for (Conn* conn : conns)
        n += conn->answering || conn->working || !conn->target.empty();
    return n;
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

HttpServer::HttpServer(HttpHandler handler, HttpWork work, HttpErrorPage errorPage,
                       std::vector<std::pair<std::string, std::string>> commonHeaders,
                       HttpLimits limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->work = std::move(work);
    impl_->errorPage = std::move(errorPage);
    impl_->common = std::move(commonHeaders);
    impl_->limits = limits;
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::trustProxies(TrustedProxies proxies) {
    impl_->proxies = std::move(proxies);
}

void HttpServer::count(Metrics* metrics) {
    impl_->metrics = metrics;
}

int HttpServer::start(const std::string& host, int port, std::string& error) {
    Impl& m = *impl_;
    const int bound = m.openListener(host, port, error);
    if (bound < 0) return -1;
    const HttpLimits& l = m.limits;
    m.daemon =
        MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC |
                             MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME,
                         0, nullptr, nullptr, &Impl::onRequest, &m, MHD_OPTION_EXTERNAL_LOGGER,
                         &Impl::onLibraryMessage, &m, MHD_OPTION_LISTEN_SOCKET, m.listenFd,
                         MHD_OPTION_THREAD_POOL_SIZE, l.threads, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                         l.connectionMemory, MHD_OPTION_CONNECTION_LIMIT, l.connections,
                         MHD_OPTION_PER_IP_CONNECTION_LIMIT, l.connectionsPerAddress,
                         MHD_OPTION_CONNECTION_TIMEOUT, l.idleSeconds, MHD_OPTION_NOTIFY_CONNECTION,
                         &Impl::onConnection, &m, MHD_OPTION_URI_LOG_CALLBACK, &Impl::onUri, &m,
                         MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, &m,
                         MHD_OPTION_UNESCAPE_CALLBACK, &Impl::keepEscapes, &m, MHD_OPTION_END);
    if (!m.daemon) {
        ::close(m.listenFd);
        m.listenFd = -1;
        error = "the HTTP library did not start";
        return -1;
    }
    for (unsigned i = 0; i < l.workers; ++i)
        m.workers.emplace_back([&m] { m.runWork(); });
    m.deadlines = std::thread([&m] { m.watchDeadlines(); });
    return bound;
}

void HttpServer::stop(int64_t drainMs) {
    Impl& m = *impl_;
    if (!m.daemon) return;
    // No new connections; the requests in progress finish, each answer its connection's last.
    m.draining = true;
    const MHD_socket listener = MHD_quiesce_daemon(m.daemon);
    if (listener != MHD_INVALID_SOCKET) ::close(listener);
    m.listenFd = -1;
    const int64_t until = steadyMs() + drainMs;
    while (m.busy() > 0 && steadyMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The workers end once the queue is empty; a connection still waiting for one is answered
    // by the last of them, before the library may close it.
    {
        std::lock_guard lock(m.mutex);
        m.workersStop = true;
    }
    m.queued.notify_all();
    for (auto& t : m.workers)
        t.join();
    m.workers.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(m.busy() > 0 ? 100 : 0));
    MHD_stop_daemon(m.daemon);
    m.daemon = nullptr;
    {
        std::lock_guard lock(m.mutex);
        m.stopping = true;
    }
    m.wake.notify_all();
    if (m.deadlines.joinable()) m.deadlines.join();
    if (const uint64_t n = m.atLimit.exchange(0))
        logLine("- - - 503 0 (" + std::to_string(n) +
                " connections refused at the connection limits in the last second)");
}

}  // namespace korvane::ranking
