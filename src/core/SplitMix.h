// splitmix64: a small, fast sequence of well-mixed 64-bit numbers from one seed, for the tables
// of random keys the searches hash positions with. The same seed gives the same sequence on
// every machine.
#pragma once

#include <cstdint>

namespace korvane::core {

class SplitMix64 {
  public:
    explicit constexpr SplitMix64(uint64_t seed) : state_(seed) {}
    constexpr uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

  private:
    uint64_t state_;
};

}  // namespace korvane::core
