#include "gtk/main_thread.hpp"

#include <atomic>
#include <future>
#include <thread>

#include <glib.h>

#include <framework/failure.hpp>

namespace framework::gtk {
namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id main_id = std::this_thread::get_id();
std::atomic<bool> accepting{true};

gboolean run_posted(gpointer data) {
    auto* fn = static_cast<std::function<void()>*>(data);
    run_guarded(*fn);
    return G_SOURCE_REMOVE;
}

void drop_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool is_main_thread() { return std::this_thread::get_id() == main_id; }

bool post_to_main(std::function<void()> fn) {
    if (!accepting.load()) {
        return false;
    }
    // g_main_context_invoke would run fn on the calling thread whenever nobody owns the
    // context (before the loop runs), so a worker must always queue.
    if (is_main_thread()) {
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted,
                                   new std::function<void()>(std::move(fn)), drop_posted);
        return true;
    }
    return defer_to_main(std::move(fn));
}

bool defer_to_main(std::function<void()> fn) {
    if (!accepting.load()) {
        return false;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                    drop_posted);
    return true;
}

void stop_accepting_posts() { accepting.store(false); }

bool run_on_main_and_wait(const std::function<void()>& fn) {
    if (is_main_thread()) {
        fn();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    if (!post_to_main([&fn, done] {
            fn();
            done->set_value();
        })) {
        return false;
    }
    finished.wait();
    return true;
}

}  // namespace framework::gtk
