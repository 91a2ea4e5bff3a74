#pragma once
// A shared value that many threads read on every log call and that changes rarely. Each thread
// keeps its own copy until the value is replaced, so readers never contend on a shared lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kelmo::logging {

// Numbers every stored value, across all Published objects, so a thread's copy is never taken
// for another object's value.
inline std::atomic<std::uint64_t> published_versions{1};

template <typename T>
class Published {
public:
    void store(std::shared_ptr<T> value) {
        const std::lock_guard lock(mutex_);
        value_ = std::move(value);
        version_.store(published_versions.fetch_add(1), std::memory_order_release);
    }

    std::shared_ptr<T> load() const {
        const std::lock_guard lock(mutex_);
        return value_;
    }

    // The current value; it stays alive at least until this thread's next get() on any
    // Published<T>.
    T* get() const {
        struct Copy {
            std::uint64_t version = 0;
            std::shared_ptr<T> value;
        };
        thread_local Copy copy;
        const auto version = version_.load(std::memory_order_acquire);
        if (copy.version != version) {
            const std::lock_guard lock(mutex_);
            copy.value = value_;
            copy.version = version_.load(std::memory_order_relaxed);
        }
        return copy.value.get();
    }

private:
    mutable std::mutex mutex_;  // taken only when a thread's copy is out of date
    std::shared_ptr<T> value_;
    std::atomic<std::uint64_t> version_{0};
};

}  // namespace kelmo::logging
