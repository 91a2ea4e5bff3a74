/*
 * Each function asks the system on a thread's first call and keeps the answer in a thread_local
 * for later calls.
 */
#include "logging/thread_info.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>

namespace kelmo::logging {

int current_thread_id() {
    thread_local const int id = static_cast<int>(gettid());
    return id;
}

std::string_view current_thread_name() {
    struct Name {
        char text[17] = {};
        std::size_t size = 0;
    };
    thread_local const Name name = [] {
        Name n;
        if (prctl(PR_GET_NAME, n.text, 0, 0, 0) != 0 || n.text[0] == '\0') {
            std::strcpy(n.text, "unnamed");
        }
        n.size = std::strlen(n.text);
        return n;
    }();
    // The view points into this thread's storage and must not outlive the thread.
    return {name.text, name.size};
}

}  // namespace kelmo::logging
