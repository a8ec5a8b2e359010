#include "RateLimit.h"

#include <algorithm>

namespace korvane::ranking {

bool RateLimit::allow(const std::string& address, int64_t nowMs) {
    if (perMinute_ <= 0) return true;
    if (shared_) return shared_->allow(address, perMinute_);
    std::lock_guard lock(mutex_);
    if (recent_.size() >= pruneAt_) {
        std::erase_if(recent_,
                      [&](const auto& kv) { return kv.second.back() <= nowMs - kWindowMs; });
        pruneAt_ = std::max(kPruneAt, 2 * recent_.size());
    }
    auto& times = recent_[address];
    while (!times.empty() && times.front() <= nowMs - kWindowMs)
        times.pop_front();
    if (times.size() >= static_cast<size_t>(perMinute_)) return false;
    times.push_back(nowMs);
    return true;
}

}  // namespace korvane::ranking
