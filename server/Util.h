// Small helpers that several of the server's files need.
#pragma once

#include <chrono>
#include <cstdint>

namespace korvane::ranking {

// Milliseconds on the steady clock: for deadlines and rates, never for dates.
inline int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The value of one hex digit (either case), or -1.
inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace korvane::ranking
