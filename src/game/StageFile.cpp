/*
 * Turns a stage between its byte form and its kValues signed 16-bit values, two bytes each with
 * the low byte first, and reads one from a file, using at most its first kBytes bytes.
 */
#include "game/StageFile.h"

#include <fstream>

namespace korvane {

StageFile StageFile::fromBytes(const std::vector<uint8_t>& bytes) {
    StageFile s;
    for (size_t i = 0; i < kValues; ++i) {
        const uint8_t lo = 2 * i < bytes.size() ? bytes[2 * i] : 0;
        const uint8_t hi = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
        // Bytes past the end read as 0, so a short or empty file gives zero values; lo 0xFF with
        // hi 0xFF makes 0xFFFF, which the casts turn into -1.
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
    std::vector<uint8_t> data;
    std::ifstream in(path, std::ios::binary);
    if (found) *found = static_cast<bool>(in);
    if (in) {
        char buf[kBytes];
        in.read(buf, static_cast<std::streamsize>(kBytes));
        data.assign(buf, buf + in.gcount());
        if (bytes) {
            // Count what lies beyond too, for the checker's report.
            size_t total = data.size();
            // The gcount test keeps the last partial chunk: that read fails at end of file but
            // still has bytes to count.
            while (in.read(buf, sizeof buf) || in.gcount() > 0)
                total += static_cast<size_t>(in.gcount());
            *bytes = total;
        }
    } else if (bytes) {
        *bytes = 0;
    }
    return fromBytes(data);
}

}  // namespace korvane
