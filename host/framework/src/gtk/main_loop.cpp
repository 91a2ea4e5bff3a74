/*
 * Runs the GTK main loop and brings work onto it from other threads. Each posted function becomes
 * a GLib source whose id is recorded until the source is destroyed, so that stop_accepting_posts
 * can refuse new work and drop what is still queued. Timed functions stand outside this record.
 * The remaining functions run the loop in full, until a condition holds, or nested until a stop
 * function is called.
 */
#include <gtk/gtk.h>

#include <mutex>
#include <set>

#include <framework/failure.hpp>

#include "main_thread.hpp"
#include "platform.hpp"

namespace framework::platform {
namespace {

// The work queued to the loop and not yet run, so that it can be dropped when the loop stops:
// whoever waits for it then hears that it will not run.
struct Queue {
    // Guards both fields below.
    std::mutex mutex;
    bool accepting = true;
    std::set<guint> pending;
};

// Never deleted, so threads that still post while the process exits find a valid queue.
Queue& queue() {
    static auto* q = new Queue;
    return *q;
}

struct Posted {
    std::function<void()> fn;
    guint id = 0;
};

gboolean run_posted(gpointer data) {
    run_guarded(static_cast<Posted*>(data)->fn);
    return G_SOURCE_REMOVE;
}

// GLib calls this when the source is destroyed, whether it ran or was removed. It is where the id
// leaves the record.
void drop_posted(gpointer data) {
    auto* posted = static_cast<Posted*>(data);
    {
        std::lock_guard lock(queue().mutex);
        queue().pending.erase(posted->id);
    }
    // Outside the lock, as destroying the function releases its captures, whose destructors may
    // post again and would deadlock on the mutex.
    delete posted;
}

bool accepting() {
    std::lock_guard lock(queue().mutex);
    return queue().accepting;
}

gboolean run_timed(gpointer data) {
    run_guarded(*static_cast<std::function<void()>*>(data));
    return G_SOURCE_REMOVE;
}

void drop_timed(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

// On the main thread fn runs at once and has finished when this returns; elsewhere it is queued.
// False means that it will not run.
bool post_to_main(std::function<void()> fn) {
    if (!is_main_thread()) {
        return defer_to_main(std::move(fn));
    }
    if (!accepting()) {
        return false;
    }
    run_guarded(fn);
    return true;
}

bool defer_to_main(std::function<void()> fn) {
    // The source is added under the lock: it cannot be dropped before it is known.
    std::lock_guard lock(queue().mutex);
    if (!queue().accepting) {
        return false;
    }
    auto* posted = new Posted{std::move(fn)};
    // Default priority instead of the lower idle one, so that steady redrawing does not hold
    // posted work back. The loop may run the source before the id is stored, but drop_posted then
    // waits for the lock.
    posted->id = g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, posted, drop_posted);
    queue().pending.insert(posted->id);
    return true;
}

void post_after(std::chrono::milliseconds delay, std::function<void()> fn) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_timed,
                       new std::function<void()>(std::move(fn)), drop_timed);
}

// The ids are swapped out and the lock released before the sources are removed, because each
// removal calls drop_posted, which takes the same mutex.
void stop_accepting_posts() {
    std::set<guint> dropped;
    {
        std::lock_guard lock(queue().mutex);
        queue().accepting = false;
        dropped.swap(queue().pending);
    }
    for (const guint id : dropped) {
        g_source_remove(id);
    }
}

void run_loop() {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    gtk_main();
}

// Returns when done() holds or the limit has passed, whichever comes first. Other events are
// handled meanwhile, so their callbacks can make done() true.
void run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    bool expired = false;
    const guint timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    while (!done() && !expired) {
        // Blocks until some source is ready; the timer makes sure that one will be, even on an
        // idle loop.
        g_main_context_iteration(nullptr, TRUE);
    }
    // A timer that fired has removed itself. One still running must go, since it points at a local
    // variable.
    if (!expired) {
        g_source_remove(timer);
    }
}

void quit_loop() {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    gtk_main_quit();
}

void run_nested_loop(const std::function<void(std::function<void()> stop)>& start) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The closure holds the plain pointer, so stop has to be called while the loop below is
    // running and not after this function has returned.
    start([loop] { g_main_loop_quit(loop); });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

}  // namespace framework::platform
