/*
 * Turns calendar fields into seconds and back, and formats them as text. SystemClock reads local
 * wall time and a monotonic millisecond count. FixedClock's advance moves its date and its steady
 * count together, so the two agree. addSeconds counts from 1970-01-01 as though the fields were
 * UTC and converts back with gmtime_r, so neither time zone nor daylight saving shifts the fields.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vistrel {

namespace {

// tm counts years from 1900 and months from 0.
DateTime dateTimeOf(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

DateTime SystemClock::now() const {
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    return dateTimeOf(tm);
}

long long SystemClock::steadyMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FixedClock::advance(long long seconds) {
    t_ = addSeconds(t_, seconds);
    steadyMs_ += seconds * 1000;
}

std::string shortDate(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

std::string longTime(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string auditTime(const DateTime& t) {
    return shortDate(t) + " " + longTime(t);
}

// 146097 is the number of days in 400 years. Check with 1970-01-01: year 1969, era 4, yearOfEra
// 369, dayOfYear 306, dayOfEra 135080, and days = 584388 + 135080 − 719468 = 0.
long long secondsOf(const DateTime& t) {
    // Days from the civil date, counted in eras of 400 years that begin on
    // 1 March, so the leap day is the last day of its year.
    const long long year = t.month <= 2 ? t.year - 1 : t.year;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second;
}

// Both directions use UTC, so adding 3600 to 23:30:00 gives 00:30:00 of the next day, with no
// local-time jump.
DateTime addSeconds(const DateTime& t, long long seconds) {
    const std::time_t moved = static_cast<std::time_t>(secondsOf(t) + seconds);
    std::tm tm {};
    gmtime_r(&moved, &tm);
    return dateTimeOf(tm);
}

}  // namespace vistrel
