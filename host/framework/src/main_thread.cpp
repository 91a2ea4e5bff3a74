#include "main_thread.hpp"

#include <thread>

namespace framework {
namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id main_id = std::this_thread::get_id();

}  // namespace

bool is_main_thread() { return std::this_thread::get_id() == main_id; }

bool run_on_main_and_wait(const std::function<void()>& fn) {
    if (is_main_thread()) {
        fn();
        return true;
    }
    return await_on_main<bool>([&fn](std::function<void(bool)> done) {
               fn();
               done(true);
           })
        .value_or(false);
}

}  // namespace framework
