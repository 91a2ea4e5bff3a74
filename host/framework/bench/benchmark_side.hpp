#pragma once
// A Google Benchmark of this program as one side of a round: each measurement is one run of it,
// on real time.

#include <string>

#include "rounds.hpp"

namespace framework::bench {

// The measure of the one registered benchmark whose full name the regular expression matches:
// seconds per item where it counts items, else seconds per iteration.
Measure benchmark_side(std::string name_pattern);

}  // namespace framework::bench
