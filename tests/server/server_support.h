// Helpers for the ranking server's tests: the server as a process of its own on a free
// loopback port with a fresh database, raw HTTP requests, and the table read back from the file.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// One request on a connection of its own, the target sent byte for byte as given.
inline Reply rawGet(int port, const std::string& target) {
    Reply r;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return r;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return r;
    }
    const std::string req =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    for (size_t sent = 0; sent < req.size();) {
        const ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may answer and close before reading it all
        sent += static_cast<size_t>(n);
    }
    std::string data;
    char buf[65536];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        data.append(buf, static_cast<size_t>(n));
    close(fd);
    const auto end = data.find("\r\n\r\n");
    if (data.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    r.status = std::atoi(data.c_str() + 9);
    r.headers = data.substr(0, end);
    r.body = data.substr(end + 4);
    return r;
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

  private:
    pid_t pid_ = 0;
    std::string log_, address_;
    int port_ = 0;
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
