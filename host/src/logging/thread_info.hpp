#pragma once
// The calling thread as log lines name it.

#include <string_view>

namespace kelmo::logging {

// The system's thread id.
int current_thread_id();

// The thread's name, or "unnamed" when it has none. Asked of the system once per thread, as
// threads name themselves when they start: a name given after the thread's first line is not
// seen.
std::string_view current_thread_name();

}  // namespace kelmo::logging
