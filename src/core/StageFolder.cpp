/*
 * Saves the player's stages into one folder under names of the form stage-NNNN.stg, lists them,
 * and reads them back. saveStage makes the folder, scans it with entries() to pick one past the
 * highest number there, writes the bytes to a temporary file made by mkstemp, syncs and closes it,
 * then hard-links it to the numbered name and removes the temporary name. entries() is shared by
 * saving and listing, and it counts only regular files whose names numberOf accepts. openStage
 * reads through core::readFile and takes only a file of exactly StageFile::kBytes bytes.
 */
#include "core/StageFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/SafeFile.h"

namespace korvane {

namespace {

// A saved name is the prefix, four digits and the suffix, e.g. stage-0007.stg; 9999 is the largest
// number four digits hold.
constexpr const char* kPrefix = "stage-";
constexpr const char* kSuffix = ".stg";
constexpr int kDigits = 4;
constexpr int kMaxNumber = 9999;

// The error pointer is optional: a null one drops the reason.
void say(std::string* error, const std::string& why) {
    if (error) *error = why;
}

// Makes every missing folder of `dir`, each for the user alone.
bool makeFolders(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    // A path that already exists succeeds only if it is a folder, so a plain file of that name
    // fails.
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    // Parents are made first, so "/a/b/c" makes /a, then /a/b, then /a/b/c. A slash at position 0
    // stops the recursion at the root.
    if (slash != std::string::npos && slash > 0 && !makeFolders(dir.substr(0, slash))) return false;
    // EEXIST is accepted so a folder made between the stat and the mkdir still counts as made.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The number of a name saveStage makes, or -1 for any other name.
int numberOf(const std::string& name) {
    const size_t prefix = std::strlen(kPrefix), suffix = std::strlen(kSuffix);
    // Only the exact length passes: 6 + 4 + 4 = 14 characters.
    if (name.size() != prefix + kDigits + suffix) return -1;
    if (name.compare(0, prefix, kPrefix) != 0) return -1;
    if (name.compare(prefix + kDigits, suffix, kSuffix) != 0) return -1;
    int n = 0;
    // "stage-0042.stg" gives 42, "stage-00a2.stg" gives -1, and "stage-0000.stg" gives 0, which
    // callers count like any other number.
    for (size_t i = prefix; i < prefix + kDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string nameOf(int n) {
    char buf[32];
    // %0*d pads n with zeros to kDigits places, so 7 becomes "stage-0007.stg".
    std::snprintf(buf, sizeof buf, "%s%0*d%s", kPrefix, kDigits, n, kSuffix);
    return buf;
}

struct Entry {
    std::string path;
    int number;
    // The file's modification time, which listStages sorts by.
    struct timespec changed;
};

std::vector<Entry> entries(const std::string& folder) {
    std::vector<Entry> out;
    // An empty or unopenable folder gives no entries, so saving starts at 1 and listing returns
    // nothing.
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
        const int n = numberOf(e->d_name);
        if (n < 0) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        // lstat does not follow links, so a symlink, folder or device with a stage's name is
        // skipped.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back({path, n, st.st_mtim});
    }
    ::closedir(dir);
    return out;
}

// write may take fewer bytes than asked, so the loop continues from `done`. An interrupted call is
// retried, and any other error or a zero count fails.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string defaultStageFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/korvane/stages";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/korvane/stages";
    return {};
}

std::string saveStage(const std::string& folder, const StageFile& stage, std::string* error) {
    if (folder.empty()) {
        say(error, "no folder to save in");
        return {};
    }
    if (!makeFolders(folder)) {
        say(error, "cannot make " + folder);
        return {};
    }
    // Numbers past the highest are used and gaps are not filled: with 0001 and 0005 present, next
    // is 6.
    int next = 1;
    for (const Entry& e : entries(folder))
        next = std::max(next, e.number + 1);
    if (next > kMaxNumber) {
        say(error, "the stage folder is full");
        return {};
    }
    // The leading dot and the different prefix keep numberOf from accepting the temporary name, so
    // neither listing nor numbering sees it.
    std::string temp = folder + "/.stage.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        say(error, "cannot write in " + folder);
        return {};
    }
    const bool written = writeAll(fd, stage.toBytes()) && ::fsync(fd) == 0;
    // The descriptor is closed whatever the write gave, and a failed close also discards the file.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        say(error, "cannot write in " + folder);
        return {};
    }
    // link() takes a name that is free and fails on one that is not, so a file saved meanwhile
    // by another run is never replaced: the next number is tried instead.
    for (int n = next; n <= kMaxNumber; ++n) {
        const std::string path = folder + "/" + nameOf(n);
        if (::link(temp.c_str(), path.c_str()) == 0) {
            ::unlink(temp.c_str());
            return path;
        }
        // Any error other than a taken name ends the tries.
        if (errno != EEXIST) break;
    }
    ::unlink(temp.c_str());
    // Reached when every number up to 9999 was taken or a link failed.
    say(error, "cannot save in " + folder);
    return {};
}

std::vector<std::string> listStages(const std::string& folder) {
    std::vector<Entry> all = entries(folder);
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        // Newer first by seconds, then nanoseconds. Equal times put the higher number first, so
        // 0003 precedes 0002.
        if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec > b.changed.tv_sec;
        if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec > b.changed.tv_nsec;
        return a.number > b.number;
    });
    std::vector<std::string> out;
    for (const Entry& e : all)
        out.push_back(e.path);
    return out;
}

bool openStage(const std::string& path, StageFile& out, std::string* error) {
    const core::FileRead r = core::readFile(path, StageFile::kBytes);
    if (!r.ok) {
        say(error, r.exists ? r.error : "no such stage");
        return false;
    }
    // A shorter file is refused, e.g. one of 168 bytes.
    if (r.bytes.size() != StageFile::kBytes) {
        say(error, "not a stage file");
        return false;
    }
    out = StageFile::fromBytes(r.bytes);
    return true;
}

}  // namespace korvane
