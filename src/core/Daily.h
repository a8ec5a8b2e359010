// The stage of the day: one stage for each date of the calendar, the same on every machine.
//
// The date is the UTC one, so players everywhere share a day's stage whatever their time zone.
// The stage is the generator's, from a seed and a level that follow from the day alone: whole
// numbers only, no local time, no library random numbers, no floating point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Generate.h"

namespace korvane::daily {

// Days since 1970-01-01 of a date written YYYY-MM-DD (1970-01-01 to 9999-12-31); nothing if the
// text is not such a date.
std::optional<int64_t> dayNumber(std::string_view date);
// The date of a day number, YYYY-MM-DD.
std::string dateOf(int64_t day);
// The UTC date at a moment given as seconds since 1970-01-01 00:00 UTC. The core reads no
// clock: today's date is this of the edge's UTC clock (platform/UtcClock.h).
std::string dateAt(int64_t unixSeconds);

// The generator's level for a day: 1 on Mondays, rising through the week to 5 on Sundays.
int levelOf(int64_t day);

// The day's stage with its solution; `seed` and `level` say what the generator was given.
struct Stage {
    generator::Generated generated;
    uint64_t seed = 0;
    int level = 0;
};
Stage stageOf(int64_t day);

}  // namespace korvane::daily
