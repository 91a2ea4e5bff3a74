#pragma once
// The one way work reaches the GTK main loop from other threads.

#include <functional>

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

}  // namespace framework::gtk
