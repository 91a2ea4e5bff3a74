#include <framework/tasks.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

#include <framework/failure.hpp>

namespace framework {
namespace {

void name_thread(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }

// Workers are detached and the pool is never destroyed, so ending the process never waits for
// a task nor tears the queue down under a running one.
class Pool {
public:
    explicit Pool(unsigned size) : size_(size) {
        for (unsigned i = 0; i < size; ++i) {
            std::thread([this, i] {
                name_thread("fw-worker-" + std::to_string(i));
                work();
            }).detach();
        }
    }

    void push(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(fn));
        }
        ready_.notify_one();
    }

    unsigned size() const { return size_; }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                fn = std::move(queue_.front());
                queue_.pop_front();
            }
            run_guarded(std::move(fn));
        }
    }

    unsigned size_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

Pool& pool() {
    static Pool* p = new Pool(std::max(4u, std::thread::hardware_concurrency()));
    return *p;
}

}  // namespace

void spawn(std::function<void()> fn) { pool().push(std::move(fn)); }

void spawn_io(std::function<void()> fn) {
    std::thread([fn = std::move(fn)]() mutable {
        name_thread("fw-io");
        run_guarded(std::move(fn));
    }).detach();
}

unsigned worker_count() { return pool().size(); }

}  // namespace framework
