// The wall clock in UTC, for what goes by the calendar (the stage of the day). The game's own
// clock (Platform::now) starts at 0 and stands still in the driver; this one is the machine's.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/Daily.h"

namespace korvane::platform {

// Seconds since 1970-01-01 00:00 UTC, whatever the time zone says (the system clock counts
// Unix time, C++20; in the browser it is the page's Date.now()).
inline int64_t utcSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

// Today's UTC date, YYYY-MM-DD.
inline std::string today() {
    return daily::dateAt(utcSeconds());
}

}  // namespace korvane::platform
