/*
 * Reads and replaces one small text file. Reading goes through core::readFile, capped at
 * kKeepLimit. Writing first makes the folder chain, then writes a mkstemp temporary beside the
 * target, syncs and closes it, and renames it over the target. Any failure removes the temporary
 * and returns false.
 */
#include "platform/keep/KeepFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/SafeFile.h"

namespace korvane {

namespace {

// Far more than the few lines kept: anything larger is not ours.
constexpr size_t kKeepLimit = 4096;

// Makes every missing folder of `dir`, each for the user alone.
bool makeFolders(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st {};
    // An existing path that is not a folder fails the whole chain.
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    // For "/a/b" this recurses to "/a" first. slash > 0 stops before the root, since "/a" has its
    // slash at 0.
    if (slash != std::string::npos && slash > 0 && !makeFolders(dir.substr(0, slash))) return false;
    // EEXIST counts as success in case the folder appeared between the stat and the mkdir.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is taken as failure so the loop cannot spin.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string defaultKeepPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, and HOME is tried instead.
    if (state && state[0] == '/') return std::string(state) + "/korvane/keep";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/korvane/keep";
    return {};
}

std::string readKeepFile(const std::string& path) {
    if (path.empty()) return {};
    const core::FileRead r = core::readFile(path, kKeepLimit);
    if (!r.ok) return {};
    return std::string(r.bytes.begin(), r.bytes.end());
}

bool writeKeepFile(const std::string& path, const std::string& text) {
    if (path.empty()) return false;
    const size_t slash = path.find_last_of('/');
    // A bare file name has an empty folder, which makeFolders accepts, so the temporary lands in
    // the working directory.
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!makeFolders(dir)) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // fsync before the rename, so the name never points at contents not yet on disk.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace korvane
