#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"

using namespace vistrel;

// The Swedish regional forms, every field at its full width.
TEST(Clock, StampsAreInTheSwedishRegionalForm) {
    const struct {
        DateTime t;
        const char* date;
        const char* time;
    } cases[] = {
        {{2024, 3, 5, 7, 8, 9}, "2024-03-05", "07:08:09"},
        {{1999, 12, 31, 23, 59, 59}, "1999-12-31", "23:59:59"},
        {{987, 1, 1, 0, 0, 0}, "0987-01-01", "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortDate(c.t), c.date);
        EXPECT_EQ(longTime(c.t), c.time);
        EXPECT_EQ(auditTime(c.t), std::string(c.date) + " " + c.time);
    }
}

// Counted across the turns of a day, a month, a leap day and a year, as the
// system counts universal time, and moved across them the same way.
TEST(Clock, SecondsOfATimeCountAcrossEveryTurnOfTheCalendar) {
    const struct {
        DateTime t;
        long long seconds;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0}, 0},
        {{1969, 12, 31, 23, 59, 59}, -1},
        {{2024, 2, 29, 12, 0, 0}, 1709208000},
        {{2024, 3, 1, 0, 0, 0}, 1709251200},
        {{2023, 3, 1, 0, 0, 0}, 1677628800},
        {{2100, 3, 1, 0, 0, 0}, 4107542400},
        {{2000, 2, 29, 23, 59, 59}, 951868799},
        {{2024, 12, 31, 23, 59, 50}, 1735689590},
        {{2025, 1, 1, 0, 0, 20}, 1735689620},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secondsOf(c.t), c.seconds) << auditTime(c.t);
        EXPECT_EQ(auditTime(addSeconds(DateTime{1970, 1, 1, 0, 0, 0}, c.seconds)), auditTime(c.t));
    }
}

// The local time of day, months and years counted as people count them.
TEST(Clock, TheSystemClockGivesTheLocalTime) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const DateTime now = SystemClock().now();
        if (std::time(nullptr) != before)
            continue;  // the second turned over between the two readings
        std::tm local {};
        localtime_r(&before, &local);
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
        EXPECT_EQ(auditTime(now), expected);
        return;
    }
    FAIL() << "the clock never held still for a second";
}
