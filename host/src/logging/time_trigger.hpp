#pragma once
// When a time trigger next fires.

#include <chrono>

#include "logging/config.hpp"

namespace kelmo::logging {

// The interval's next boundary after `now` in local time, without the random delay;
// time_point::max() when it lies beyond what the calendar can name.
std::chrono::system_clock::time_point next_boundary(const Interval& interval, bool modulate,
                                                    std::chrono::system_clock::time_point now);

// next_boundary put off by a random 0 .. max_random_delay-1 seconds.
std::chrono::system_clock::time_point next_roll(const TimeTrigger& trigger,
                                                std::chrono::system_clock::time_point now);

}  // namespace kelmo::logging
