#include <framework/process_exit.hpp>

#include <cstdio>
#include <cstdlib>

namespace framework {

void exit_at_once(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

}  // namespace framework
