// At most N entry requests a minute from one address; the rest are refused until the minute
// since the oldest of them has passed.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvane::ranking {

class RateLimit {
  public:
    // perMinute 0: no limit.
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}

    // Counts a request from `address` at `nowMs` (milliseconds on a steady clock) and says
    // whether it may go on.
    bool allow(const std::string& address, int64_t nowMs);

  private:
    static constexpr int64_t kWindowMs = 60000;
    // Beyond this many addresses, the ones that sent nothing in the last minute are dropped.
    static constexpr size_t kPruneAt = 10000;

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<int64_t>> recent_;
};

}  // namespace korvane::ranking
