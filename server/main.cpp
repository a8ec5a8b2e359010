// korvane-ranking: the web side of the game's net ranking. It takes the entries that the game
// has the browser send, keeps them in one SQLite file and answers with the ranking page; with
// --web it serves the browser build of the game beside it.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Http.h"
#include "Metrics.h"
#include "Proxy.h"
#include "RateLimit.h"
#include "Site.h"
#include "StaticFiles.h"
#include "Store.h"
#include "config/RankingConfig.h"
#include "core/ExeFolder.h"

namespace korvane::ranking {
namespace {

// Printed to stdout for --help and to stderr by main after any refused argument. The values in
// parentheses are the defaults that Options starts with.
constexpr const char* kUsage =
    "usage: korvane-ranking [--db FILE|URL] [--listen HOST[:PORT]] [--config FILE] [--path PATH]\n"
    "                       [--rate-limit N] [--reload-window SECONDS] [--web DIR]\n"
    "                       [--trust-proxy ADDR[,ADDR...]]\n"
    "  --db FILE|URL         the ranking database: an SQLite file, created if missing\n"
    "                        (ranking.sqlite), or a postgresql:// connection string\n"
    "  --listen HOST[:PORT]  where to listen (127.0.0.1:8080; port 0 takes a free one)\n"
    "  --config FILE         the game's ranking.cfg, for offset and moduli (the one beside\n"
    "                        this program; built-in values if there is none)\n"
    "  --path PATH           the ranking's address path (/ranking)\n"
    "  --rate-limit N        entries a minute from one address, 0 for no limit (6)\n"
    "  --reload-window S     the same score and name again within S seconds is the same\n"
    "                        entry, not a new one (600)\n"
    "  --web DIR             serve this folder (the game's browser build) at /\n"
    "  --trust-proxy ADDR[,ADDR...]\n"
    "                        reverse proxies (addresses, or ADDR/PREFIX) whose\n"
    "                        X-Forwarded-For or Forwarded header names the client\n";

// An empty `config` means ranking.cfg beside the program, and an empty `web` means no folder is
// served. An empty `proxies` means each connection's own address is the client's.
struct Options {
    std::string db = "ranking.sqlite";
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string config;
    std::string path = "/ranking";
    int rateLimit = 6;
    int64_t reloadWindow = 600;
    std::string web;
    TrustedProxies proxies;
};

// The whole string must be one base-10 number within [lo, hi]: "6x" stops at used 1 of 2 and
// fails. Text stoll cannot read, or too large for long long, throws and also gives false. `out` is
// left untouched on failure.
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
    // For "[::1]:9000" the host is "::1" and the port "9000". For ":9000" the host is empty and
    // becomes 127.0.0.1. For "[::1]" or "name" the port stays as it was.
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
        // A second colon means an unbracketed IPv6 address such as "::1", and that is refused
        // rather than split at its last colon.
        if (s.find(':') != colon) return false;  // an IPv6 address goes in brackets
        host = s.substr(0, colon);
        port = s.substr(colon + 1);
    }
    if (host.empty()) host = "127.0.0.1";
    o.host = host;
    if (!port.empty()) {
        int64_t p = 0;
        // 0 is accepted on purpose: start() then takes a free port and reports the one it got.
        if (!parseInt(port, 0, 65535, p)) return false;
        o.port = static_cast<int>(p);
    }
    return true;
}

// Every option but --help takes the next argument as its value, and a later repeat of an option
// overrides an earlier one. --help prints and exits wherever it stands, so nothing after it is
// checked.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        // A last argument with nothing after it fails here, known option or not, before its name
        // is looked at.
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
            // "/ranking" passes. "/", "/r/", and paths with '?', '#', '%', a space or a tab fail,
            // so the path can be matched against request paths as it stands.
            ok = v.size() > 1 && v[0] == '/' && v.find_first_of("?#% \t") == std::string::npos &&
                 v.back() != '/';
            o.path = v;
        } else if (a == "--rate-limit") {
            ok = parseInt(v, 0, 1000000, n);
            o.rateLimit = static_cast<int>(n);
        } else if (a == "--web") {
            ok = !v.empty();
            o.web = v;
        } else if (a == "--trust-proxy") {
            const auto proxies = TrustedProxies::parse(v);
            ok = proxies.has_value();
            if (ok) o.proxies = *proxies;
        } else if (a == "--reload-window") {
            // At most one year in seconds (86400 × 365 = 31,536,000); 0 is allowed.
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

std::optional<RankingConfig> loadConfig(const Options& o) {
    std::string configPath = o.config;
    // Beside this program, where the build and an installation put it.
    if (configPath.empty()) configPath = exeFolder() + "/ranking.cfg";
    // A file named with --config must exist. A missing default is only logged, and
    // RankingConfig::load is called with the path in either case.
    if (!std::filesystem::exists(configPath)) {
        if (!o.config.empty()) {
            std::cerr << "korvane-ranking: " << configPath << ": no such file\n";
            return std::nullopt;
        }
        logLine("no " + logEscape(configPath) + ": using the built-in offset and moduli");
    } else {
        logLine("offset and moduli from " + logEscape(configPath));
    }
    return RankingConfig::load(configPath);
}

// SIGTERM and SIGINT are taken by the main thread alone, once the server runs, so that a
// request in progress ends normally and nothing committed is lost.
sigset_t blockStopSignals() {
    // This must run before any thread starts, because threads take their signal mask from their
    // creator. Blocked here, the signals stay pending until sigwait in serve picks them up.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

// Behind a trusted proxy every connection comes from it: the limit of connections from one
// address would be the proxy's, so only the total holds (the proxy limits its clients).
HttpLimits limitsFor(const Options& o) {
    // Raising the per-address limit to the total makes it never bind before the total does.
    HttpLimits l;
    if (!o.proxies.empty()) l.connectionsPerAddress = l.connections;
    return l;
}

// Requests in flight when the server is told to stop have this long to finish.
constexpr int64_t kDrainMs = 10000;

// Listens, prints the address for ranking.cfg, and serves until SIGTERM or SIGINT.
int serve(const Options& o, Site& site, Metrics& metrics, const sigset_t& stopSignals) {
    // The callbacks capture `site` by reference; it belongs to run and outlives `http`.
    HttpServer http(
        [&site](const HttpRequest& req) { return site.quick(req); },
        [&site](const HttpRequest& req) { return site.work(req); },
        [&site](int status, const std::string& message) { return site.error(status, message); },
        {{"X-Content-Type-Options", "nosniff"},
         {"Referrer-Policy", "no-referrer"},
         {"X-Frame-Options", "DENY"}},
        limitsFor(o));
    http.trustProxies(o.proxies);
    http.count(&metrics);
    // The database's health, checked once a second for /healthz, away from every request.
    std::mutex healthMutex;
    std::condition_variable healthWake;
    bool stopping = false;
    // The health thread checks first, then sleeps up to a second. The lock is dropped during
    // checkHealth so a slow check never holds it. The predicate is read under the lock, so a stop
    // set while checking is seen at once.
    std::thread health([&] {
        std::unique_lock lock(healthMutex);
        while (!stopping) {
            lock.unlock();
            site.checkHealth();
            lock.lock();
            healthWake.wait_for(lock, std::chrono::seconds(1), [&] { return stopping; });
        }
    });
    // The destructor runs on every return, including the listen failure below. It stops and joins
    // the health thread before the locals that thread uses go away, and before `http`, which is
    // declared earlier.
    struct Join {
        std::mutex& m;
        std::condition_variable& cv;
        bool& stopping;
        std::thread& t;
        ~Join() {
            {
                std::lock_guard lock(m);
                stopping = true;
            }
            cv.notify_all();
            t.join();
        }
    } join{healthMutex, healthWake, stopping, health};
    std::string why;
    // Returns the port actually bound, which differs from o.port when 0 asked for a free one. A
    // value of 0 or less means failure, with `why` filled.
    const int port = http.start(o.host, o.port, why);
    if (port <= 0) {
        std::cerr << "korvane-ranking: cannot listen on " << o.host << ":" << o.port << ": " << why
                  << "\n";
        return 1;
    }
    // An IPv6 host needs brackets in a URL. std::endl flushes, so a process reading stdout gets
    // the line at once.
    const std::string host = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
    std::cout << "address = http://" << host << ":" << port << o.path << std::endl;
    logLine("listening on " + logEscape(host) + ":" + std::to_string(port) + ", database " +
            logEscape(Store::describe(o.db)) +
            (o.web.empty() ? "" : ", web folder " + logEscape(o.web)));
    int sig = 0;
    // Blocks until SIGTERM or SIGINT. Because of the mask they arrive here instead of ending the
    // process.
    sigwait(&stopSignals, &sig);
    logLine(sig == SIGTERM ? "SIGTERM: stopping" : "SIGINT: stopping");
    // Requests in flight get up to kDrainMs (10 s) to finish.
    http.stop(kDrainMs);
    return 0;
}

// The exit code is 2 for an unusable ranking.cfg, 1 for a folder, database or listen failure, and
// 0 after a normal stop.
int run(const Options& o) {
    const std::optional<RankingConfig> config = loadConfig(o);
    if (!config) return 2;
    const sigset_t stopSignals = blockStopSignals();
    std::unique_ptr<StaticFiles> web;
    std::unique_ptr<Store> store;
    try {
        // Both constructors throw, and either failure ends startup with 1. The store is opened
        // with the default StoreOptions.
        if (!o.web.empty()) web = std::make_unique<StaticFiles>(o.web);
        store = openStore(o.db);
    } catch (const std::exception& e) {
        std::cerr << "korvane-ranking: " << e.what() << "\n";
        return 1;
    }
    // With PostgreSQL, in the database: one limit for every server sharing it.
    RateLimit limit(o.rateLimit, *store);
    Metrics metrics;
    Site site(o.path, o.reloadWindow, *config, *store, limit, web.get(), metrics);
    const int rc = serve(o, site, metrics, stopSignals);
    // Closes the database after the server has stopped and before "stopped" is logged.
    store.reset();
    logLine(rc == 0 ? "stopped" : "stopped: the server failed");
    return rc;
}

}  // namespace
}  // namespace korvane::ranking

int main(int argc, char** argv) {
    const auto options = korvane::ranking::parseOptions(argc, argv);
    // Every refusal from parseOptions has already printed its reason; the usage follows on stderr
    // with exit code 2.
    if (!options) {
        std::cerr << korvane::ranking::kUsage;
        return 2;
    }
    return korvane::ranking::run(*options);
}
