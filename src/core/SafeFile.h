// Reading a file the program did not make: a stage, the ranking settings, a sound.
//
// Whatever lies at the path (a link to a device, a FIFO, a folder, a huge or sparse file), the
// read neither blocks nor takes more memory than the caller allows: only a regular file is
// read, checked on the descriptor that was opened, and never more than `limit` bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::core {

enum class Oversize {
    Refuse,    // a file longer than the limit is refused, as if it were missing
    Truncate,  // only the first `limit` bytes are read; the rest is ignored
};

struct FileRead {
    bool ok = false;             // a regular file was read
    bool exists = false;         // something is at the path (false: nothing to report)
    std::vector<uint8_t> bytes;  // at most `limit` bytes
    uint64_t size = 0;           // the file's own length, as the file system gives it
    std::string error;           // why it was refused: "not a regular file", "larger than ..."
};

FileRead readFile(const std::string& path, size_t limit, Oversize oversize = Oversize::Refuse);

// The size limits, one for each kind of file the program reads.
constexpr size_t kSettingsLimit = 64 * 1024;
constexpr size_t kSoundLimit = 4 * 1024 * 1024;

}  // namespace korvane::core
