/*
 * Counts requests by status, stored and refused entries, database calls with their times, and open
 * connections, and renders the counters as text in the Prometheus exposition format, with HELP and
 * TYPE lines before each metric.
 */
#include "Metrics.h"

#include <cstdio>

namespace korvane::ranking {

void Metrics::request(int status) {
    // Statuses outside 100 to 599 are dropped without being counted.
    if (status >= 100 && status < 600) ++status_[static_cast<size_t>(status)];
}

void Metrics::database(int64_t ms) {
    size_t b = 0;
    // Stops at the first bound the call's time does not exceed; a time above every bound lands in
    // the extra last bucket, index kBucketsMs.size().
    while (b < kBucketsMs.size() && ms > kBucketsMs[b])
        ++b;
    ++buckets_[b];
    ++dbCalls_;
    // A negative time is still counted as a call but adds nothing to the sum.
    dbMs_ += static_cast<uint64_t>(ms < 0 ? 0 : ms);
}

std::string Metrics::text() const {
    std::string t =
        "# HELP korvane_http_requests_total Requests answered, by status.\n"
        "# TYPE korvane_http_requests_total counter\n";
    // Statuses with a zero count print no line.
    for (size_t s = 100; s < status_.size(); ++s)
        if (const uint64_t n = status_[s])
            t += "korvane_http_requests_total{status=\"" + std::to_string(s) + "\"} " +
                 std::to_string(n) + "\n";
    t += "# HELP korvane_entries_stored_total Entries stored (a reload included).\n"
         "# TYPE korvane_entries_stored_total counter\n"
         "korvane_entries_stored_total " +
         std::to_string(stored_) +
         "\n# HELP korvane_entries_refused_total Entries refused, by reason.\n"
         "# TYPE korvane_entries_refused_total counter\n";
    static const char* kReasons[] = {"malformed", "rate_limited", "late", "database"};
    // Each reason name matches the refused_ slot at the same index.
    for (size_t r = 0; r < refused_.size(); ++r)
        t += std::string("korvane_entries_refused_total{reason=\"") + kReasons[r] + "\"} " +
             std::to_string(refused_[r]) + "\n";
    t += "# HELP korvane_rate_limited_total Entry requests held back by the rate limit.\n"
         "# TYPE korvane_rate_limited_total counter\n"
         "korvane_rate_limited_total " +
         std::to_string(refused_[static_cast<size_t>(Refusal::RateLimited)]) + "\n";
    t += "# HELP korvane_database_seconds The database's time for each call.\n"
         "# TYPE korvane_database_seconds histogram\n";
    uint64_t cumulative = 0;
    for (size_t b = 0; b < kBucketsMs.size(); ++b) {
        // Prometheus buckets are cumulative, and bounds print in seconds: with %g, 250 ms becomes
        // "0.25".
        cumulative += buckets_[b];
        char le[32];
        std::snprintf(le, sizeof le, "%g", static_cast<double>(kBucketsMs[b]) / 1000);
        t += std::string("korvane_database_seconds_bucket{le=\"") + le + "\"} " +
             std::to_string(cumulative) + "\n";
    }
    // The +Inf bucket adds the overflow bucket, so it equals the total number of calls.
    cumulative += buckets_[kBucketsMs.size()];
    char sum[32];
    std::snprintf(sum, sizeof sum, "%.3f", static_cast<double>(dbMs_) / 1000);
    t += "korvane_database_seconds_bucket{le=\"+Inf\"} " + std::to_string(cumulative) +
         "\nkorvane_database_seconds_sum " + sum + "\nkorvane_database_seconds_count " +
         std::to_string(dbCalls_) +
         "\n# HELP korvane_connections_open Connections open now.\n"
         "# TYPE korvane_connections_open gauge\n"
         "korvane_connections_open " +
         std::to_string(open_) + "\n";
    return t;
}

}  // namespace korvane::ranking
