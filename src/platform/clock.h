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
    virtual DateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    DateTime now() const override;
};

class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime t = {}) : t_(t) {}
    DateTime now() const override { return t_; }
    void set(DateTime t) { t_ = t; }

private:
    DateTime t_;
};

// Swedish regional forms: short date yyyy-MM-dd, long time HH:mm:ss.
std::string shortDate(const DateTime& t);
std::string longTime(const DateTime& t);
// The audit stamp's time: short date, a blank, long time.
std::string auditTime(const DateTime& t);

// The seconds from 1970-01-01 00:00:00 to `t`, taken as it reads (no time
// zone), so that two times subtract to the seconds between them.
long long secondsOf(const DateTime& t);

}  // namespace vistrel
