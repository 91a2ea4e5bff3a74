#pragma once
// The host exactly as its entry assembles it, reporting its splash window's first draw and its
// main page's load (report.hpp).

namespace kelmo::bench {

[[noreturn]] void run_watched_host();

}  // namespace kelmo::bench
