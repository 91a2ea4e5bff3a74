#pragma once
// Which thread may call what. The main thread runs the loop and alone touches windows, dialogs
// and the tray; other threads reach it through the platform's queue.

#include <cassert>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "platform.hpp"

// Debug builds stop where a main-thread-only function is called from another thread.
#define FRAMEWORK_ASSERT_MAIN_THREAD() \
    assert(::framework::is_main_thread() && "called off the main thread, which alone may call this")

namespace framework {

// True on the thread that started the process (the one that runs the main loop).
bool is_main_thread();

// Runs fn on the main thread and waits for it; false when the loop no longer runs, or stops
// before fn has run.
bool run_on_main_and_wait(const std::function<void()>& fn);

// Queues start to the main loop and waits for the answer it gives, then or later, through the
// function it is handed; none when the loop drops the request or start drops it unanswered. Not
// on the main thread, whose loop could not run meanwhile.
template <typename T>
std::optional<T> await_on_main(std::function<void(std::function<void(T)> answer)> start) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    const bool queued = platform::defer_to_main([start = std::move(start), promise]() mutable {
        start([promise](T value) { promise->set_value(std::move(value)); });
    });
    if (!queued) {
        return std::nullopt;
    }
    promise.reset();
    try {
        return future.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

}  // namespace framework
