#include "core/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane::core {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string sizeText(size_t bytes) {
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KB"
                             : std::to_string(bytes) + " bytes";
}

}  // namespace

FileRead readFile(const std::string& path, size_t limit, Oversize oversize) {
    FileRead r;
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor d{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (d.fd < 0) {
        r.exists = errno != ENOENT && errno != ENOTDIR;
        r.error = std::strerror(errno);
        return r;
    }
    r.exists = true;
    // Checked on what was opened, not on the name, so nothing can be swapped in between.
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) {
        r.error = std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = "not a regular file";
        return r;
    }
    r.size = static_cast<uint64_t>(st.st_size);
    if (r.size > limit && oversize == Oversize::Refuse) {
        r.error = "larger than " + sizeText(limit);
        return r;
    }
    // A file may grow while it is read: never more than the limit, and one byte more to tell.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(r.size, limit));
    r.bytes.resize(want);
    size_t got = 0;
    while (got < limit) {
        if (got == r.bytes.size()) r.bytes.resize(std::min(limit, got + 4096));
        const ssize_t n = ::read(d.fd, r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.bytes.clear();
            r.error = std::strerror(errno);
            return r;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    r.bytes.resize(got);
    if (got == limit && oversize == Oversize::Refuse) {
        char extra = 0;
        ssize_t n;
        while ((n = ::read(d.fd, &extra, 1)) < 0 && errno == EINTR) {
        }
        if (n > 0) {
            r.bytes.clear();
            r.error = "larger than " + sizeText(limit);
            return r;
        }
    }
    r.ok = true;
    return r;
}

}  // namespace korvane::core
