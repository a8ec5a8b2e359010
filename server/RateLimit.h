// At most N entry requests a minute from one address; the rest are refused until the minute
// since the oldest of them has passed. Kept in this process, or, when the store keeps it
// (PostgreSQL), in the database, so that it holds across every process sharing it.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Store.h"

namespace korvane::ranking {

class RateLimit {
  public:
    // perMinute 0: no limit.
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
    // The store's shared limit when it keeps one, this process's own otherwise.
    RateLimit(int perMinute, Store& store)
        : perMinute_(perMinute), shared_(store.sharesRateLimit() ? &store : nullptr) {}

    // Counts a request from `address` at `nowMs` (milliseconds on a steady clock; the shared
    // limit goes by the database's clock) and says whether it may go on. Throws StoreError
    // when the shared limit cannot be reached.
    bool allow(const std::string& address, int64_t nowMs);

  private:
    static constexpr int64_t kWindowMs = 60000;
    // Beyond this many addresses, the ones that sent nothing in the last minute are dropped;
    // the next time, beyond twice as many as were left, so that a crowd of addresses costs
    // each request a constant share of one pass, not a pass each.
    static constexpr size_t kPruneAt = 10000;

    int perMinute_;
    Store* shared_ = nullptr;
    size_t pruneAt_ = kPruneAt;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<int64_t>> recent_;
};

}  // namespace korvane::ranking
