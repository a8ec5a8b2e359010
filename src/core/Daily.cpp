/*
 * Turns dates written as YYYY-MM-DD into day numbers counted from 1970-01-01 and back, and derives
 * each day's stage. The weekday sets a level, and a seed mixed from the day number is handed to
 * the generator. dayNumber checks its input by converting back with dateOf, and stageOf falls back
 * through seeds and lower levels until one generates.
 */
#include "core/Daily.h"

#include "core/SplitMix.h"

namespace korvane::daily {

namespace {

constexpr int64_t kLastDay = 2932896;  // 9999-12-31

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so February's leap day ends it, and January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds toward minus infinity so that years below zero land in the right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

uint64_t mix(uint64_t z) {
    return core::SplitMix64(z).next();
}

std::string twoDigits(int64_t v) {
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::optional<int64_t> dayNumber(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    auto number = [&date](size_t from, size_t count, int64_t& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (date[i] < '0' || date[i] > '9') return false;
            out = out * 10 + (date[i] - '0');
        }
        return true;
    };
    int64_t y = 0, m = 0, d = 0;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
    // Years before 1970 are turned down, so a day number from here is never negative.
    if (y < 1970 || m < 1 || m > 12 || d < 1) return std::nullopt;
    const int64_t day = daysFromCivil(y, m, d);
    // A day past the month's end (2023-02-29) comes back as another date.
    if (dateOf(day) != date) return std::nullopt;
    return day;
}

std::string dateOf(int64_t day) {
    int64_t y = 0, m = 0, d = 0;
    civilFromDays(day, y, m, d);
    // The year is written digit by digit as four characters, which keeps the format for years 0 to
    // 9999.
    return std::to_string(y / 1000) + std::to_string(y / 100 % 10) + twoDigits(y % 100) + "-" +
           twoDigits(m) + "-" + twoDigits(d);
}

std::string dateAt(int64_t unixSeconds) {
    // This division rounds down: one second before 1970 gives (-1 - 86399) / 86400 = -1, the day
    // before day 0.
    const int64_t day = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    return dateOf(day);
}

int levelOf(int64_t day) {
    // Day 0 was a Thursday.
    static constexpr int kByWeekday[7] = {1, 2, 3, 3, 4, 4, 5};  // Monday first
    // Thursday lands at index 3, and the result stays in 0..6 even for negative days. Day 0 gives
    // 3, which is level 3.
    const int64_t weekday = ((day + 3) % 7 + 7) % 7;
    return kByWeekday[weekday];
}

Stage stageOf(int64_t day) {
    Stage out;
    const int level = day >= 0 && day <= kLastDay ? levelOf(day) : 1;
    // A seed that gives nothing is followed by the next; after a few, the level below.
    for (int l = level; l >= generator::kMinLevel; --l) {
        for (uint64_t k = 0; k < 8; ++k) {
            // Eight seeds are tried per level, each made by mixing day * 64 + k and shifting it
            // down to 48 bits.
            const uint64_t seed = mix(static_cast<uint64_t>(day) * 64 + k) >> 16;
            out.generated = generator::generate(seed, l, {});
            if (out.generated.found) {
                out.seed = seed;
                out.level = l;
                return out;
            }
        }
    }
    // When no seed works at any level, the default Stage comes back with its generated result not
    // found.
    return out;
}

}  // namespace korvane::daily
