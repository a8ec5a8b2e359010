#include "RateLimit.h"

namespace korvane::ranking {

bool RateLimit::allow(const std::string& address, int64_t nowMs) {
    if (perMinute_ <= 0) return true;
    std::lock_guard lock(mutex_);
    if (recent_.size() >= kPruneAt) {
        std::erase_if(recent_,
                      [&](const auto& kv) { return kv.second.back() <= nowMs - kWindowMs; });
    }
    auto& times = recent_[address];
    while (!times.empty() && times.front() <= nowMs - kWindowMs)
        times.pop_front();
    if (times.size() >= static_cast<size_t>(perMinute_)) return false;
    times.push_back(nowMs);
    return true;
}

}  // namespace korvane::ranking
