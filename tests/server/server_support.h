// Helpers for the ranking server's tests: the server as a process of its own on a free
// loopback port with a fresh database, raw HTTP requests, and the table read back from the file.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korvane::servertest {

// A folder of the test's own, removed at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "korvane-ranking-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder");
        root_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (root_ / name).string(); }
    std::string path() const { return root_.string(); }

  private:
    std::filesystem::path root_;
};

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program to its end with stdout and stderr into files; returns its exit status.
inline int runProgram(const std::vector<std::string>& argv, const std::string& out,
                      const std::string& err) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The settings that the game and the server share in these tests.
constexpr int64_t kOffset = 5000;
constexpr int32_t kModulus1 = 97, kModulus2 = 89;
inline const std::string kSettings = "offset = 5000\nmodulus1 = 97\nmodulus2 = 89\n";

inline std::string entryQuery(int64_t score, const std::string& encodedName) {
    return std::to_string(score + kOffset) + "+" +
           std::to_string((score % kModulus1) * (score % kModulus2)) + "+" + encodedName;
}

struct Reply {
    int status = 0;  // 0: no answer
    std::string headers, body;
};

// A connection to the server on loopback, from `from` (any 127.x.y.z address), with the
// given timeout for each read and write; -1 if it fails.
inline int connectTo(int port, const char* from = "127.0.0.1", int timeoutSeconds = 10) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{timeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends all of `data` that the server takes; false if it stopped taking it.
inline bool sendAll(int fd, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;  // the server may answer and close before reading it all
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the server sends until it closes the connection (or a read times out).
inline std::string receiveAll(int fd) {
    std::string data;
    char buf[65536];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        data.append(buf, static_cast<size_t>(n));
    return data;
}

// Bytes sent as they are on a connection of their own; all that came back.
inline std::string rawExchange(int port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0) return "";
    sendAll(fd, request);
    std::string data = receiveAll(fd);
    close(fd);
    return data;
}

// The first answer in `data`: status, headers and (by Content-Length) body.
inline Reply parseReply(const std::string& data) {
    Reply r;
    const auto end = data.find("\r\n\r\n");
    if (data.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    r.status = std::atoi(data.c_str() + 9);
    r.headers = data.substr(0, end);
    r.body = data.substr(end + 4);
    return r;
}

// A header's value in an answer's headers (the first, names in any case), or "".
inline std::string headerValue(const Reply& r, const std::string& name) {
    std::istringstream in(r.headers);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon != name.size()) continue;
        if (strncasecmp(line.c_str(), name.c_str(), name.size()) != 0) continue;
        return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return "";
}

// One request on a connection of its own, the target sent byte for byte as given.
inline Reply rawGet(int port, const std::string& target, const std::string& method = "GET",
                    const std::string& extraHeaders = "") {
    return parseReply(rawExchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                            extraHeaders + "Connection: close\r\n\r\n"));
}

// A GET that follows a redirect (the answer to an entry) to the page it leads to.
inline Reply getFollowing(int port, const std::string& target) {
    Reply r = rawGet(port, target);
    if (r.status != 303) return r;
    std::string location = headerValue(r, "Location");
    location = location.substr(0, location.find('#'));
    if (location.empty() || location[0] != '/') {
        const std::string path = target.substr(0, target.find('?'));
        location = path.substr(0, path.rfind('/') + 1) + location;
    }
    return rawGet(port, location);
}

// korvane-ranking on a free loopback port, stopped with SIGTERM at the end.
class Server {
  public:
    Server(const std::string& db, const std::string& config, std::vector<std::string> extra = {})
        : log_(db + ".log") {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> argv = {KORVANE_RANKING_BIN, "--db",     db,    "--listen",
                                         "127.0.0.1:0",       "--config", config};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            throw std::runtime_error("cannot start the server");
        }
        // The first line it prints is the address for ranking.cfg, once it listens.
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        const std::string prefix = "address = ";
        if (line.rfind(prefix, 0) != 0) throw std::runtime_error("no address: " + line);
        address_ = line.substr(prefix.size());
        const auto colon = address_.rfind(':');
        port_ = std::atoi(address_.c_str() + colon + 1);
    }
    ~Server() { stop(SIGTERM); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Sends the signal and waits; returns the exit status (128 + signal if killed by it).
    int stop(int sig) {
        if (pid_ <= 0) return -1;
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool running() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = 0;
        return pid_ > 0;
    }

    const std::string& address() const { return address_; }  // http://127.0.0.1:PORT/ranking
    int port() const { return port_; }
    std::string log() const { return readFile(log_); }
    Reply get(const std::string& suffix) const { return rawGet(port_, "/ranking" + suffix); }
    // The same, following the redirect that answers a stored entry.
    Reply follow(const std::string& suffix) const {
        return getFollowing(port_, "/ranking" + suffix);
    }
    pid_t pid() const { return pid_; }
    // The server's peak resident memory so far, in KB (VmHWM).
    long peakKb() const {
        std::istringstream in(readFile("/proc/" + std::to_string(pid_) + "/status"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }

  private:
    pid_t pid_ = 0;
    std::string log_, address_;
    int port_ = 0;
};

// A test with a folder of its own holding the settings, and a server started on demand.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override { writeFile(config(), kSettings); }
    std::string config() const { return dir_ / "ranking.cfg"; }
    std::string db() const { return dir_ / "ranking.sqlite"; }
    std::unique_ptr<Server> start(std::vector<std::string> extra = {}) {
        return std::make_unique<Server>(db(), config(), std::move(extra));
    }
    TempDir dir_;
};

struct DbRow {
    std::string name;
    int64_t score;
    bool operator==(const DbRow&) const = default;
};

// The table as stored, in the order of arrival, read through a connection of the test's own.
inline std::vector<DbRow> readTable(const std::string& db) {
    std::vector<DbRow> rows;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT name, score FROM entries ORDER BY id", -1, &s, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                rows.push_back({std::string(t ? t : "", sqlite3_column_bytes(s, 0)),
                                sqlite3_column_int64(s, 1)});
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return rows;
}

inline std::string integrityCheck(const std::string& db) {
    std::string result;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                result += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    } else {
        result = "cannot open";
    }
    sqlite3_close(h);
    return result;
}

}  // namespace korvane::servertest
