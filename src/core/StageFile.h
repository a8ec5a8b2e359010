// The stage file: 85 little-endian signed 16-bit integers, 170 bytes, no header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Board.h"

namespace korvane {

struct StageFile {
    static constexpr size_t kValues = 85;
    static constexpr size_t kBytes = kValues * 2;
    static constexpr size_t kBulbCol = 81, kBulbRow = 82, kBulbSide = 83, kStrikes = 84;

    std::array<int16_t, kValues> values{};

    int16_t cell(int x, int y) const { return values[static_cast<size_t>(board::cellIndex(x, y))]; }
    int16_t& cell(int x, int y) { return values[static_cast<size_t>(board::cellIndex(x, y))]; }

    // Reads the file for reading only; bytes that are missing (a short or missing file) read as 0.
    // `found` tells whether the file could be opened, `bytes` how many bytes it held.
    static StageFile read(const std::string& path, bool* found = nullptr, size_t* bytes = nullptr);
    static StageFile fromBytes(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> toBytes() const;
};

}  // namespace korvane
