// The stage of the day: dates and day numbers, the UTC date whatever the time zone, and for 30
// dates in a row the very stage recorded in tests/daily.txt, each a new one and each cleared by
// the generator's own solution.
#include "core/Daily.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "Plan.h"
#include "Solver.h"
#include "core/StageCode.h"
#include "platform/UtcClock.h"

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace {

using namespace korvane;

TEST(Daily, DatesAndDayNumbers) {
    const struct {
        const char* date;
        int64_t day;
    } days[] = {
        {"1970-01-01", 0},     {"1970-01-02", 1},     {"2000-02-29", 11016},
        {"2000-03-01", 11017}, {"2024-02-29", 19782}, {"2024-12-31", 20088},
        {"2025-01-01", 20089}, {"2038-01-19", 24855}, {"9999-12-31", 2932896},
    };
    for (const auto& d : days) {
        EXPECT_EQ(daily::dayNumber(d.date), d.day) << d.date;
        EXPECT_EQ(daily::dateOf(d.day), d.date);
    }
    for (const char* bad :
         {"", "2024-02-30", "2023-02-29", "1900-02-29", "1969-12-31", "2024-13-01", "2024-00-10",
          "2024-01-00", "2024-1-01", "2024-01-1", "2024/01/01", "2024-01-01 ", " 2024-01-01",
          "+024-01-01", "today", "10000-01-01", "2024-01-32"})
        EXPECT_FALSE(daily::dayNumber(bad)) << bad;
    // A day runs from 00:00:00 to 23:59:59 UTC.
    EXPECT_EQ(daily::dateAt(0), "1970-01-01");
    EXPECT_EQ(daily::dateAt(86399), "1970-01-01");
    EXPECT_EQ(daily::dateAt(86400), "1970-01-02");
    EXPECT_EQ(daily::dateAt(1709251199), "2024-02-29");
    EXPECT_EQ(daily::dateAt(1709251200), "2024-03-01");
    EXPECT_EQ(daily::dateAt(-1), "1969-12-31");
}

// The local dates of two zones 25 hours apart always differ; today's date, as the game and the
// stage tool get it, does not.
TEST(Daily, TodayIsTheSameDateInEveryTimeZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    auto localDate = [](const char* zone, time_t at) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        std::tm tm{};
        ::localtime_r(&at, &tm);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
        return std::string(text);
    };
    std::string east, west, eastToday, westToday;
    for (int tries = 0; tries < 3; ++tries) {
        const time_t now = std::time(nullptr);
        east = localDate("Pacific/Kiritimati", now);
        eastToday = platform::today();
        west = localDate("Pacific/Pago_Pago", now);
        westToday = platform::today();
        // Only a date that changed in between could differ honestly: then once more.
        if (eastToday == westToday) break;
    }
    if (old) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    ASSERT_NE(east, west) << "the zones did not take: is tzdata installed?";
    EXPECT_EQ(eastToday, westToday);
    const time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    EXPECT_EQ(platform::today(), text);
}

TEST(Daily, ThirtyDaysThirtyStagesAsRecorded) {
    std::ifstream recorded(std::string(KORVANE_SOURCE_DIR) + "/tests/daily.txt");
    ASSERT_TRUE(recorded);
    std::set<std::string> seen;
    std::string date, code, previous;
    int days = 0;
    while (recorded >> date >> code) {
        const std::optional<int64_t> day = daily::dayNumber(date);
        ASSERT_TRUE(day) << date;
        if (days > 0) {
            EXPECT_EQ(daily::dateOf(*day - 1), previous) << "the dates follow one another";
        }
        previous = date;
        ++days;
        const daily::Stage s = daily::stageOf(*day);
        ASSERT_TRUE(s.generated.found) << date;
        EXPECT_EQ(stagecode::encode(s.generated.stage), code) << date;
        EXPECT_TRUE(seen.insert(code).second) << date << " repeats an earlier day";
        // The solution the generator kept clears it within the allowance.
        const auto start = solver::Position::of(s.generated.stage);
        std::istringstream plan(stagetool::describe(start, s.generated.solution));
        stagetool::Recording r;
        std::vector<std::string> errors;
        ASSERT_TRUE(stagetool::record(start, date, plan, r, errors)) << errors.front();
        EXPECT_TRUE(r.cleared) << date;
        EXPECT_EQ(r.strikes, s.generated.stage.values[StageFile::kStrikes]) << date;
        EXPECT_EQ(s.level, daily::levelOf(*day)) << date;
    }
    EXPECT_EQ(days, 30);
}

}  // namespace
