#include "core/StageFile.h"

#include "core/SafeFile.h"

namespace korvane {

StageFile StageFile::fromBytes(const std::vector<uint8_t>& bytes) {
    StageFile s;
    for (size_t i = 0; i < kValues; ++i) {
        const uint8_t lo = 2 * i < bytes.size() ? bytes[2 * i] : 0;
        const uint8_t hi = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
        s.values[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    return s;
}

std::vector<uint8_t> StageFile::toBytes() const {
    std::vector<uint8_t> out(kBytes);
    for (size_t i = 0; i < kValues; ++i) {
        const auto v = static_cast<uint16_t>(values[i]);
        out[2 * i] = static_cast<uint8_t>(v & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

StageFile StageFile::read(const std::string& path, bool* found, size_t* bytes) {
    // Only the stage's own 170 bytes are read, whatever lies beyond them; anything that is not
    // a regular file reads as a missing one.
    const core::FileRead file = core::readFile(path, kBytes, core::Oversize::Truncate);
    if (found) *found = file.ok;
    if (bytes) *bytes = file.ok ? static_cast<size_t>(file.size) : 0;
    return fromBytes(file.bytes);
}

}  // namespace korvane
