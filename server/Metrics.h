// What the server counts, for GET /metrics in the Prometheus text format: requests by status,
// entries stored and refused by reason, requests held back by the rate limit, the database's
// latency and the connections open.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace korvane::ranking {

class Metrics {
  public:
    enum class Refusal { Malformed, RateLimited, Late, Database, Count };

    void request(int status);
    void stored() { ++stored_; }
    void refused(Refusal why) { ++refused_[static_cast<size_t>(why)]; }
    // One database call's time, whether it succeeded or not.
    void database(int64_t ms);
    void opened() { ++open_; }
    void closed() { --open_; }

    std::string text() const;

  private:
    static constexpr std::array<int64_t, 9> kBucketsMs = {1, 2, 5, 10, 25, 50, 100, 500, 2500};
    std::array<std::atomic<uint64_t>, 600> status_{};
    std::atomic<uint64_t> stored_{0};
    std::array<std::atomic<uint64_t>, static_cast<size_t>(Refusal::Count)> refused_{};
    std::array<std::atomic<uint64_t>, kBucketsMs.size() + 1> buckets_{};
    std::atomic<uint64_t> dbCalls_{0}, dbMs_{0};
    std::atomic<int64_t> open_{0};
};

}  // namespace korvane::ranking
