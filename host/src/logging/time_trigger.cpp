#include "logging/time_trigger.hpp"

#include <cstdlib>
#include <ctime>
#include <random>

namespace kelmo::logging {

namespace {

using time_point = std::chrono::system_clock::time_point;

constexpr time_point never = time_point::max();

// A second since the epoch as a time point, or never beyond what the clock can hold.
time_point at_second(std::int64_t second) {
    const auto last = std::chrono::floor<std::chrono::seconds>(never.time_since_epoch()).count();
    return second > last ? never : time_point(std::chrono::seconds(second));
}

// How far to step from the current unit's start: the interval, or with `modulate` only to the
// next multiple of it.
std::int64_t step(const Interval& interval, bool modulate, std::int64_t position) {
    const std::int64_t n = interval.count;
    return modulate ? n - position % n : n;
}

// The ISO week of the year, counted from 0 (the week that holds the year's first Thursday).
int iso_week0(const std::tm& t) {
    char digits[4] = {};
    std::strftime(digits, sizeof digits, "%V", &t);
    return std::atoi(digits) - 1;
}

// Local midnight of a calendar day given by a normalisable date.
time_point local_midnight(std::int64_t year, std::int64_t month0, std::int64_t day) {
    // Far beyond what the clock can hold, and before tm's int would overflow.
    if (year + month0 / 12 > 3000 || day > 400'000) {
        return never;
    }
    std::tm t{};
    t.tm_year = static_cast<int>(year - 1900);
    t.tm_mon = static_cast<int>(month0);
    t.tm_mday = static_cast<int>(day);
    t.tm_isdst = -1;
    const auto at = std::mktime(&t);
    return at == -1 ? never : at_second(at);
}

}  // namespace

time_point next_boundary(const Interval& interval, bool modulate, time_point now) {
    using namespace std::chrono;
    const auto second = system_clock::to_time_t(floor<seconds>(now));
    std::tm t{};
    localtime_r(&second, &t);
    const std::int64_t year = t.tm_year + 1900;
    switch (interval.unit) {
        case TimeUnit::year:
            return local_midnight(year + step(interval, modulate, year), 0, 1);
        case TimeUnit::month: {
            const auto months = t.tm_mon + step(interval, modulate, t.tm_mon);
            return local_midnight(year + months / 12, months % 12, 1);
        }
        case TimeUnit::week: {
            const int from_monday = (t.tm_wday + 6) % 7;
            const auto weeks = step(interval, modulate, iso_week0(t));
            return local_midnight(year, t.tm_mon, t.tm_mday - from_monday + 7 * weeks);
        }
        case TimeUnit::day:
            return local_midnight(year, t.tm_mon, t.tm_mday + step(interval, modulate, t.tm_yday));
        case TimeUnit::hour:
        case TimeUnit::minute:
        case TimeUnit::second:
            break;
    }
    // Below a day the boundaries are counted in elapsed time, so a change of summer time
    // neither skips one nor doubles it.
    const std::int64_t start = second;
    switch (interval.unit) {
        case TimeUnit::hour:
            return at_second(start - t.tm_min * 60 - t.tm_sec + 3600 * step(interval, modulate, t.tm_hour));
        case TimeUnit::minute:
            return at_second(start - t.tm_sec + 60 * step(interval, modulate, t.tm_min));
        default:
            return at_second(start + step(interval, modulate, t.tm_sec));
    }
}

time_point next_roll(const TimeTrigger& trigger, time_point now) {
    const auto boundary = next_boundary(trigger.interval, trigger.modulate, now);
    if (trigger.max_random_delay == 0 || boundary == never) {
        return boundary;
    }
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::uint32_t> delay(0, trigger.max_random_delay - 1);
    const auto wait = std::chrono::seconds(delay(random));
    return boundary > never - wait ? never : boundary + wait;
}

}  // namespace kelmo::logging
