#pragma once
// The calling thread as log lines name it.

#include <string>

namespace kelmo::logging {

// The system's thread id.
int current_thread_id();

// The thread's name, or "unnamed" when it has none.
void append_thread_name(std::string& out);

}  // namespace kelmo::logging
