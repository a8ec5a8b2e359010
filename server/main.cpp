// korvane-ranking: the web side of the game's net ranking. It takes the entries that the game
// has the browser send, keeps them in one SQLite file and answers with the ranking page.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "Entry.h"
#include "Pages.h"
#include "RateLimit.h"
#include "Store.h"
#include "config/RankingConfig.h"

namespace korvane::ranking {
namespace {

constexpr const char* kUsage =
    "usage: korvane-ranking [--db FILE|URL] [--listen HOST[:PORT]] [--config FILE] [--path PATH]\n"
    "                       [--rate-limit N] [--reload-window SECONDS]\n"
    "  --db FILE|URL         the ranking database: an SQLite file, created if missing\n"
    "                        (ranking.sqlite), or a postgresql:// connection string\n"
    "  --listen HOST[:PORT]  where to listen (127.0.0.1:8080; port 0 takes a free one)\n"
    "  --config FILE         the game's ranking.cfg, for offset and moduli (the one beside\n"
    "                        this program; built-in values if there is none)\n"
    "  --path PATH           the ranking's address path (/ranking)\n"
    "  --rate-limit N        entries a minute from one address, 0 for no limit (6)\n"
    "  --reload-window S     the same score and name again within S seconds is the same\n"
    "                        entry, not a new one (600)\n";

// The longest request target taken: far more than the longest entry the game sends.
constexpr size_t kMaxTarget = 1024;

struct Options {
    std::string db = "ranking.sqlite";
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string config;
    std::string path = "/ranking";
    int rateLimit = 6;
    int64_t reloadWindow = 600;
};

bool parseInt(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used, 10);
        if (used != s.size() || v < lo || v > hi) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// "host", "host:port", "[v6]:port" or ":port".
bool parseListen(const std::string& s, Options& o) {
    std::string host = s, port;
    if (!s.empty() && s[0] == '[') {
        const auto close = s.find(']');
        if (close == std::string::npos) return false;
        host = s.substr(1, close - 1);
        if (close + 1 < s.size()) {
            if (s[close + 1] != ':') return false;
            port = s.substr(close + 2);
        }
    } else if (const auto colon = s.rfind(':'); colon != std::string::npos) {
        if (s.find(':') != colon) return false;  // an IPv6 address goes in brackets
        host = s.substr(0, colon);
        port = s.substr(colon + 1);
    }
    if (host.empty()) host = "127.0.0.1";
    o.host = host;
    if (!port.empty()) {
        int64_t p = 0;
        if (!parseInt(port, 0, 65535, p)) return false;
        o.port = static_cast<int>(p);
    }
    return true;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::cerr << "korvane-ranking: " << a << ": unknown option or missing value\n";
            return std::nullopt;
        }
        const std::string v = argv[++i];
        int64_t n = 0;
        bool ok = true;
        if (a == "--db") {
            o.db = v;
        } else if (a == "--listen") {
            ok = parseListen(v, o);
        } else if (a == "--config") {
            o.config = v;
        } else if (a == "--path") {
            ok = v.size() > 1 && v[0] == '/' && v.find_first_of("?#% \t") == std::string::npos &&
                 v.back() != '/';
            o.path = v;
        } else if (a == "--rate-limit") {
            ok = parseInt(v, 0, 1000000, n);
            o.rateLimit = static_cast<int>(n);
        } else if (a == "--reload-window") {
            ok = parseInt(v, 0, 86400 * 365, n);
            o.reloadWindow = n;
        } else {
            std::cerr << "korvane-ranking: " << a << ": unknown option\n";
            return std::nullopt;
        }
        if (!ok) {
            std::cerr << "korvane-ranking: " << a << " " << v << ": not a usable value\n";
            return std::nullopt;
        }
    }
    return o;
}

// The folder of this program, where the build and an installation put ranking.cfg.
std::string programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string escapeRegex(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string now8601() {
    return isoDate(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
}

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void logLine(const std::string& line) {
    // One write per line, so that lines from several requests never interleave.
    const std::string s = now8601() + " " + line + "\n";
    std::fwrite(s.data(), 1, s.size(), stderr);
}

const char* reason(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        default:
            return "Error";
    }
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(errorPage(status, message), "text/html; charset=utf-8");
}

int run(const Options& o) {
    std::string configPath = o.config;
    if (configPath.empty()) configPath = programFolder() + "/ranking.cfg";
    if (!std::filesystem::exists(configPath)) {
        if (!o.config.empty()) {
            std::cerr << "korvane-ranking: " << configPath << ": no such file\n";
            return 2;
        }
        logLine("no " + configPath + ": using the built-in offset and moduli");
    } else {
        logLine("offset and moduli from " + configPath);
    }
    const RankingConfig config = RankingConfig::load(configPath);

    // SIGTERM and SIGINT are taken by one thread of their own, so that a request in progress
    // ends normally and nothing committed is lost.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::optional<Store> store;
    try {
        store.emplace(o.db);
    } catch (const StoreError& e) {
        std::cerr << "korvane-ranking: " << e.what() << "\n";
        return 1;
    }
    // With PostgreSQL, in the database: one limit for every server sharing it.
    RateLimit limit(o.rateLimit, *store);

    httplib::Server svr;
    svr.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                             {"X-Content-Type-Options", "nosniff"},
                             {"Referrer-Policy", "no-referrer"},
                             {"X-Frame-Options", "DENY"}});
    svr.set_payload_max_length(1024);
    svr.set_tcp_nodelay(true);  // headers and body go out in two writes
    svr.set_read_timeout(5);
    svr.set_write_timeout(5);
    svr.set_keep_alive_timeout(5);

    const std::string stylePath = o.path + ".css";
    svr.Get(escapeRegex(o.path), [&](const httplib::Request& req, httplib::Response& res) {
        if (req.target.size() > kMaxTarget) {
            sendError(res, 414, "The request is too long.");
            return;
        }
        std::optional<Row> mine;
        const auto q = req.target.find('?');
        if (q != std::string::npos && q + 1 < req.target.size()) {
            if (!limit.allow(req.remote_addr, steadyMs())) {
                res.set_header("Retry-After", "60");
                sendError(res, 429,
                          "Too many entries from your address. Please try again in a minute. "
                          "Nothing was stored.");
                return;
            }
            EntryResult r = parseEntry(std::string_view(req.target).substr(q + 1), config);
            if (!r.ok) {
                sendError(res, 400, r.error + " Nothing was stored.");
                return;
            }
            mine = store->add(r.entry, std::time(nullptr), o.reloadWindow);
        }
        const std::vector<Row> top = store->top(kTopEntries);
        res.set_header("Cache-Control", "no-store");
        res.set_content(rankingPage(top, mine, store->count(), stylePath),
                        "text/html; charset=utf-8");
    });
    svr.Get(escapeRegex(o.path + ".json"), [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(rankingJson(store->top(kTopEntries), store->count()),
                        "application/json; charset=utf-8");
    });
    svr.Get(escapeRegex(stylePath), [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(styleSheet(), "text/css; charset=utf-8");
    });
    // Every other failure gets a page too: unknown paths, methods, requests too large.
    svr.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            sendError(res, res.status, reason(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    svr.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                logLine(std::string("error: ") + x.what());
            } catch (...) {
                logLine("error: unknown");
            }
            sendError(res, 500, "The ranking is not available just now. Nothing was stored.");
        });
    // The query holds a player's name: the log shows only that there was one.
    svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // A request the library refused before reading it through has no address or method.
        auto field = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
        logLine(field(req.remote_addr) + " " + field(req.method) + " " + field(req.path) +
                (req.target.find('?') != std::string::npos ? "?..." : "") + " " +
                std::to_string(res.status) + " " + std::to_string(res.body.size()));
    });

    int port = o.port;
    if (port == 0) {
        port = svr.bind_to_any_port(o.host);
    } else if (!svr.bind_to_port(o.host, port)) {
        port = -1;
    }
    if (port <= 0) {
        std::cerr << "korvane-ranking: cannot listen on " << o.host << ":" << o.port << "\n";
        return 1;
    }
    const std::string host = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
    std::cout << "address = http://" << host << ":" << port << o.path << std::endl;
    logLine("listening on " + host + ":" + std::to_string(port) + ", database " +
            Store::describe(o.db));

    std::atomic<bool> done{false};
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (!done) logLine(sig == SIGTERM ? "SIGTERM: stopping" : "SIGINT: stopping");
        // stop() only acts on a running server: repeat until listening has really ended.
        while (!done) {
            svr.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool ok = svr.listen_after_bind();
    done = true;
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the thread if no signal came
    stopper.join();
    store.reset();
    logLine(ok ? "stopped" : "stopped: the server failed");
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace korvane::ranking

int main(int argc, char** argv) {
    const auto options = korvane::ranking::parseOptions(argc, argv);
    if (!options) {
        std::cerr << korvane::ranking::kUsage;
        return 2;
    }
    return korvane::ranking::run(*options);
}
