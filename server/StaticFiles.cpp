#include "StaticFiles.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "Util.h"

namespace korvane::ranking {

namespace {

// The path's names, decoded, or nothing if the path is malformed or steps out of its folder:
// a broken %-escape, a NUL, "." or ".." in any spelling, or a hidden name.
std::optional<std::vector<std::string>> pathNames(std::string_view path) {
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        if (i + 2 >= path.size() || hexValue(path[i + 1]) < 0 || hexValue(path[i + 2]) < 0)
            return std::nullopt;
        decoded += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
        i += 2;
    }
    if (decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> names;
    size_t start = 1;
    while (true) {
        const size_t slash = decoded.find('/', start);
        std::string name = decoded.substr(start, slash - start);
        if (slash == std::string::npos) {
            names.push_back(name.empty() ? "index.html" : name);
            break;
        }
        names.push_back(std::move(name));
        start = slash + 1;
    }
    for (const std::string& n : names)
        if (n.empty() || n[0] == '.') return std::nullopt;
    return names;
}

// Opens names[0]/names[1]/... below `dir`, each step without following a link; the last one
// without waiting (a FIFO opens at once). Returns -1 with errno set if it fails.
int openBelow(int dir, const std::vector<std::string>& names, const std::string& suffix) {
    int fd = dir;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        const int next =
            openat(fd, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd != dir) close(fd);
        if (next < 0) return -1;
        fd = next;
    }
    const std::string last = names.back() + suffix;
    const int file =
        openat(fd, last.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int saved = errno;
    if (fd != dir) close(fd);
    errno = saved;
    return file;
}

std::string trimmed(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return "";
    return std::string(s.substr(a, s.find_last_not_of(" \t") - a + 1));
}

std::vector<std::string> listItems(const std::string& value) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t comma = value.find(',', start);
        std::string item = trimmed(std::string_view(value).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) items.push_back(std::move(item));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// The compressed twins a file may have beside it, the one the server likes best first.
struct Twin {
    const char* coding;  // its Content-Encoding
    const char* alias;   // another name a browser may give the coding, or nullptr
    const char* suffix;  // its name after the file's, ".gz": also its mark in the ETag, "-gz"
};
constexpr Twin kTwins[] = {{"br", nullptr, ".br"}, {"gzip", "x-gzip", ".gz"}};
constexpr size_t kTwinCount = sizeof kTwins / sizeof kTwins[0];

// How much a browser wants each twin's coding (0: not at all), from its Accept-Encoding: the
// weight of the coding named (in any case, or by its alias), else that of "*", else 0. A
// coding named on its own wins over "*".
std::array<double, kTwinCount> acceptedWeights(const std::optional<std::string>& accept) {
    std::array<double, kTwinCount> weights{};
    if (!accept) return weights;
    std::array<std::optional<double>, kTwinCount> named;
    std::optional<double> any;
    for (const std::string& item : listItems(*accept)) {
        const size_t semi = item.find(';');
        const std::string coding = trimmed(std::string_view(item).substr(0, semi));
        double q = 1;
        for (size_t p = semi; p != std::string::npos;) {
            const size_t next = item.find(';', p + 1);
            const std::string param = trimmed(std::string_view(item).substr(
                p + 1, next == std::string::npos ? std::string::npos : next - p - 1));
            if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=')
                q = std::strtod(param.c_str() + 2, nullptr);
            p = next;
        }
        // A weight that is not a number is no weight.
        if (!(q > 0)) q = 0;
        if (coding == "*") {
            any = q;
            continue;
        }
        for (size_t t = 0; t < kTwinCount; ++t)
            if (strcasecmp(coding.c_str(), kTwins[t].coding) == 0 ||
                (kTwins[t].alias && strcasecmp(coding.c_str(), kTwins[t].alias) == 0))
                named[t] = q;
    }
    for (size_t t = 0; t < kTwinCount; ++t)
        weights[t] = named[t] ? *named[t] : any.value_or(0);
    return weights;
}

// If-None-Match against the file's tag, compared weakly as RFC 9110 says: "*" or any tag of
// the list whose opaque part is the same, W/ or not.
bool noneMatch(const std::string& header, const std::string& etag) {
    for (std::string tag : listItems(header)) {
        if (tag == "*") return true;
        if (tag.rfind("W/", 0) == 0) tag = tag.substr(2);
        if (tag == etag) return true;
    }
    return false;
}

// An HTTP date (IMF-fixdate) as seconds since 1970, or nothing.
std::optional<time_t> parseHttpDate(const std::string& text) {
    struct tm tm {};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end || *end != '\0') return std::nullopt;
    return timegm(&tm);
}

std::string httpDate(time_t t) {
    struct tm tm {};
    gmtime_r(&t, &tm);
    char buf[64];
    return std::string(buf, strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm));
}

bool endsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

StaticFiles::StaticFiles(const std::string& dir) {
    dirFd_ = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) throw std::runtime_error(dir + ": " + std::strerror(errno));
}

StaticFiles::~StaticFiles() {
    if (dirFd_ >= 0) close(dirFd_);
}

const char* StaticFiles::mediaType(const std::string& name) {
    static const std::pair<std::string_view, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/vnd.microsoft.icon"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".mp3", "audio/mpeg"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".gz", "application/gzip"},
    };
    for (const auto& [ext, type] : kTypes)
        if (endsWith(name, ext)) return type;
    return "application/octet-stream";
}

HttpResponse StaticFiles::serve(const HttpRequest& req, const HttpErrorPage& errorPage) const {
    const auto names = pathNames(req.path());
    if (!names) return errorPage(404, "There is no such page.");
    // The compressed twin the browser wants most among those there are (on equal weights the
    // smaller, brotli), else the file itself.
    int fd = -1;
    const Twin* twin = nullptr;
    const auto weights = acceptedWeights(req.header("Accept-Encoding"));
    std::array<size_t, kTwinCount> order{};
    for (size_t t = 0; t < kTwinCount; ++t)
        order[t] = t;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return weights[a] > weights[b]; });
    for (const size_t t : order) {
        if (weights[t] <= 0) break;
        fd = openBelow(dirFd_, *names, kTwins[t].suffix);
        if (fd >= 0) {
            twin = &kTwins[t];
            break;
        }
    }
    if (fd < 0) fd = openBelow(dirFd_, *names, "");
    if (fd < 0) return errorPage(404, "There is no such page.");
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        close(fd);
        return folder ? errorPage(404, "There is no such page.")
                      : errorPage(403, "This file is not served.");
    }
    HttpResponse res;
    res.fd = fd;
    res.fdSize = static_cast<uint64_t>(st.st_size);
    res.header("Content-Type", mediaType(names->back()));
    if (twin) res.header("Content-Encoding", twin->coding);
    res.header("Vary", "Accept-Encoding");
    // Pages are checked again on every visit; the rest is kept for an hour.
    res.header("Cache-Control", endsWith(names->back(), ".html") ? "no-cache" : "max-age=3600");
    const std::string etag = "\"" + std::to_string(st.st_size) + "-" +
                             std::to_string(st.st_mtim.tv_sec) + "." +
                             std::to_string(st.st_mtim.tv_nsec) +
                             (twin ? "-" + std::string(twin->suffix + 1) : std::string()) + "\"";
    res.header("ETag", etag);
    res.header("Last-Modified", httpDate(st.st_mtim.tv_sec));
    // If-None-Match decides when it is there; If-Modified-Since only without it.
    const auto inm = req.header("If-None-Match");
    const auto ims = inm ? std::nullopt : req.header("If-Modified-Since");
    const auto since = ims ? parseHttpDate(*ims) : std::nullopt;
    if ((inm && noneMatch(*inm, etag)) || (since && st.st_mtim.tv_sec <= *since)) {
        HttpResponse notModified;
        notModified.status = 304;
        notModified.headers = std::move(res.headers);
        return notModified;  // `res` closes the file
    }
    return res;
}

}  // namespace korvane::ranking
