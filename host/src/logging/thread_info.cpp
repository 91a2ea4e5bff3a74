#include "logging/thread_info.hpp"

#include <sys/prctl.h>
#include <unistd.h>

namespace kelmo::logging {

int current_thread_id() {
    thread_local const int id = static_cast<int>(gettid());
    return id;
}

void append_thread_name(std::string& out) {
    char name[17] = {};
    if (prctl(PR_GET_NAME, name, 0, 0, 0) == 0 && name[0] != '\0') {
        out += name;
    } else {
        out += "unnamed";
    }
}

}  // namespace kelmo::logging
