/*
 * Limits entry requests per address in a table of bounded size. byAge_ keeps keys most recently
 * seen first, and each Slot holds its iterator into that list plus a ring of request times; when
 * the table is full, allow evicts the key at the back before adding a new one. A Store that shares
 * the limit takes over allow, and giveBack then does nothing. mutex_ guards the list and the map
 * together.
 */
#include "RateLimit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace korvane::ranking {

RateLimit::RateLimit(int perMinute)
    : perMinute_(perMinute),
      capacity_(std::clamp<size_t>(kMaxTimes / static_cast<size_t>(std::max(perMinute, 1)), 1,
                                   kMaxAddresses)) {
    // Without a limit allow never touches the table, so nothing is reserved.
    slots_.reserve(perMinute_ > 0 ? capacity_ : 0);
}

RateLimit::RateLimit(int perMinute, Store& store) : RateLimit(perMinute) {
    shared_ = store.sharesRateLimit() ? &store : nullptr;
}

size_t RateLimit::KeyHash::operator()(const Key& k) const {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, k.data(), 8);
    b = k[8];
    // The eight address bytes, as one word, are multiplied by a fixed constant and mixed with the
    // family byte.
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
}

// Bytes 0 to 7 hold the IPv4 address (then zero-padded) or the /64, byte 8 the family: 4, 6, or 0
// for hashed text, which therefore never equals an address key. 2001:db8::1 and 2001:db8::2 share
// one key.
RateLimit::Key RateLimit::keyOf(const std::string& address) {
    Key k{};
    in6_addr v6{};
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        k[8] = 4;
        std::memcpy(k.data(), &v4, 4);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(v6.s6_addr, kMapped, 12) == 0) {
            k[8] = 4;  // an IPv4 address in IPv6 clothes is that IPv4 address
            std::memcpy(k.data(), v6.s6_addr + 12, 4);
        } else {
            k[8] = 6;
            std::memcpy(k.data(), v6.s6_addr, 8);
        }
    } else {
        const uint64_t h = std::hash<std::string>()(address);
        std::memcpy(k.data(), &h, 8);
    }
    return k;
}

size_t RateLimit::size() {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

void RateLimit::giveBack(const std::string& address) {
    if (perMinute_ <= 0 || shared_) return;
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(keyOf(address));
    if (it != slots_.end() && it->second.used > 0) --it->second.used;
}

bool RateLimit::allow(const std::string& address, int64_t nowMs) {
    if (perMinute_ <= 0) return true;
    if (shared_) return shared_->allow(address, perMinute_);
    const Key key = keyOf(address);
    std::lock_guard lock(mutex_);
    auto it = slots_.find(key);
    if (it == slots_.end()) {
        if (slots_.size() >= capacity_) {
            // The address seen longest ago makes room.
            slots_.erase(byAge_.back());
            byAge_.pop_back();
        }
        byAge_.push_front(key);
        it = slots_.emplace(key, Slot{byAge_.begin(), {}, 0, 0}).first;
    } else {
        // Moves the key to the front; list iterators held in other slots stay valid.
        byAge_.splice(byAge_.begin(), byAge_, it->second.age);
    }
    Slot& s = it->second;
    const size_t limit = static_cast<size_t>(perMinute_);
    // A time exactly 60,000 ms old has already left the window.
    while (s.used > 0 && s.times[s.first] <= nowMs - kWindowMs) {
        s.first = (s.first + 1) % s.times.size();
        --s.used;
    }
    if (s.used >= limit) return false;
    // Only a full ring below the limit grows: rotating puts the oldest time at 0, then it doubles,
    // at least to 2 and at most to the limit, so a limit of 5 goes 0, 2, 4, 5.
    if (s.times.size() < limit && s.used == s.times.size()) {
        // The ring grows only as far as the requests need: most addresses send one or two.
        std::rotate(s.times.begin(), s.times.begin() + static_cast<ptrdiff_t>(s.first),
                    s.times.end());
        s.first = 0;
        s.times.resize(std::min(limit, std::max<size_t>(2, 2 * s.times.size())));
    }
    // The new time goes just after the newest one in the ring.
    s.times[(s.first + s.used) % s.times.size()] = nowMs;
    ++s.used;
    return true;
}

}  // namespace korvane::ranking
