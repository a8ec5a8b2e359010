// The program's one random generator: a fixed sequence until the game window seeds it.
#pragma once

#include <cstdint>

namespace korvane {

class Random {
  public:
    // A uniform number in [0, 1), 24 bits of it.
    double next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 40) / 16777216.0;
    }
    // A whole number from 0 to n - 1, each equally likely: Int(n * Rnd).
    int below(int n) { return static_cast<int>(n * next()); }
    void seed(uint64_t s) { state_ = s ^ 0x9E3779B97F4A7C15ULL; }

  private:
    uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

}  // namespace korvane
