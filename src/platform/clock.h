#pragma once

#include <string>

namespace vistrel {

struct DateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// The system clock, behind an interface so tests can fix the time.
class Clock {
public:
    virtual ~Clock() = default;
    // The local time of day, which jumps: at a change to or from summer
    // time, and whenever the system's clock is set.
    virtual DateTime now() const = 0;
    // Milliseconds from an unspecified start on a clock that only moves
    // forward, at the rate of time (while the machine runs): what a wait is
    // counted by.
    virtual long long steadyMs() const = 0;
};

class SystemClock : public Clock {
public:
    DateTime now() const override;
    long long steadyMs() const override;
};

// Stands still until told: set() puts the time of day alone (a jump of the
// system's clock), advance() lets time pass on both.
class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime t = {}) : t_(t) {}
    DateTime now() const override { return t_; }
    long long steadyMs() const override { return steadyMs_; }
    void set(DateTime t) { t_ = t; }
    void setSteadyMs(long long ms) { steadyMs_ = ms; }
    void advance(long long seconds);

private:
    DateTime t_;
    long long steadyMs_ = 1'000'000'000;
};

// Swedish regional forms: short date yyyy-MM-dd, long time HH:mm:ss.
std::string shortDate(const DateTime& t);
std::string longTime(const DateTime& t);
// The audit stamp's time: short date, a blank, long time.
std::string auditTime(const DateTime& t);

// The seconds from 1970-01-01 00:00:00 to `t`, taken as it reads (no time
// zone): two times of one offset from UTC subtract to the seconds between
// them; across a change to or from summer time they are an hour off, and
// across a setting of the system's clock anything.
long long secondsOf(const DateTime& t);

// `t` moved by `seconds`, across days, months and years, as it reads.
DateTime addSeconds(const DateTime& t, long long seconds);

}  // namespace vistrel
