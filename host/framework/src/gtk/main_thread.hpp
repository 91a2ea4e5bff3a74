#pragma once
// The one way work reaches the GTK main loop from other threads.

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace framework::gtk {

// True on the thread that started the process (the one that runs the GTK main loop).
bool is_main_thread();

// Runs fn on the main thread: directly when called there, queued from any other thread.
// False, and fn dropped, once the loop no longer runs. Safe from any thread.
bool post_to_main(std::function<void()> fn);

// Always queues fn to run on the main thread after the current handler has returned.
bool defer_to_main(std::function<void()> fn);

// Marks the loop as ended: later posts fail. Called when the application stops.
void stop_accepting_posts();

// Runs fn on the main thread and waits for its result; false when the loop no longer runs.
bool run_on_main_and_wait(const std::function<void()>& fn);

// Queues start to the main loop and waits for the answer it gives, then or later, through the
// function it is handed; none when the loop drops the request or start drops it unanswered. Not
// on the main thread, whose loop could not run meanwhile.
template <typename T>
std::optional<T> await_on_main(std::function<void(std::function<void(T)> answer)> start) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    const bool queued = defer_to_main([start = std::move(start), promise]() mutable {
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

}  // namespace framework::gtk
