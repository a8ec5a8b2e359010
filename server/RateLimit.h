// At most N entry requests a minute from one address; the rest are refused until the minute
// since the oldest of them has passed. Kept in this process, or, when the store keeps it
// (PostgreSQL), in the database, so that it holds across every process sharing it.
//
// The table of addresses has a fixed size: when it is full, the address seen longest ago
// leaves it, so a crowd of addresses costs a bounded amount of memory. An IPv6 address counts
// by its /64, the block one subscriber is usually given.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Store.h"

namespace korvane::ranking {

class RateLimit {
  public:
    // At most this many times kept in all: the table holds 65,536 addresses at 6 a minute,
    // fewer at a higher limit.
    static constexpr size_t kMaxTimes = 1 << 20;
    static constexpr size_t kMaxAddresses = 1 << 16;

    // perMinute 0: no limit.
    explicit RateLimit(int perMinute);
    // The store's shared limit when it keeps one, this process's own otherwise.
    RateLimit(int perMinute, Store& store);

    // Counts a request from `address` at `nowMs` (milliseconds on a steady clock; the shared
    // limit goes by the database's clock) and says whether it may go on. Throws StoreError
    // when the shared limit cannot be reached.
    bool allow(const std::string& address, int64_t nowMs);

    // Takes back the last request counted for `address` (it turned out a reload, which is
    // not a new entry). Only this process's own limit gives back.
    void giveBack(const std::string& address);

    // The addresses in the table now, and the most it holds.
    size_t size();
    size_t capacity() const { return capacity_; }

  private:
    static constexpr int64_t kWindowMs = 60000;
    // An IPv4 address, or an IPv6 /64, or (for what is neither) a hash of the text.
    using Key = std::array<uint8_t, 9>;
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Slot {
        std::list<Key>::iterator age;  // its place in the order of use
        std::vector<int64_t> times;    // a ring of the last requests' times
        size_t first = 0;              // the oldest time's place in the ring
        size_t used = 0;
    };
    static Key keyOf(const std::string& address);

    int perMinute_;
    Store* shared_ = nullptr;
    size_t capacity_;
    std::mutex mutex_;
    std::list<Key> byAge_;  // most recently seen first
    std::unordered_map<Key, Slot, KeyHash> slots_;
};

}  // namespace korvane::ranking
