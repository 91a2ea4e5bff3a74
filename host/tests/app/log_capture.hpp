/*
 * Copies log records into memory under a mutex, so a test can read what other threads have logged.
 * ScopedLogCapture makes such a store the log's backend while it lives and gives access to it
 * through * and ->.
 */
#pragma once
// Installs a backend that keeps every record, for tests that check log lines.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "logging/log.hpp"

namespace kelmo::test {

struct Line {
    log::Level level;
    std::string target;
    std::string message;
};

class LogCapture : public log::Backend {
public:
    // Accepts all levels and targets, so no record is filtered out before write.
    bool enabled(log::Level, std::string_view) const override { return true; }
    void write(const log::Record& record) override {
        std::lock_guard guard(mutex_);
        lines_.push_back({record.level, std::string(record.target), std::string(record.message)});
    }
    std::vector<Line> lines() const {
        std::lock_guard guard(mutex_);
        return lines_;
    }
    std::vector<std::string> messages(log::Level level) const {
        std::vector<std::string> out;
        // Goes through lines(), which locks and returns a copy. Locking here as well would
        // deadlock, as std::mutex is not recursive.
        for (const Line& line : lines()) {
            if (line.level == level) {
                out.push_back(line.message);
            }
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// Captures for the lifetime of the object.
class ScopedLogCapture {
public:
    ScopedLogCapture() : capture_(std::make_shared<LogCapture>()) { log::set_backend(capture_); }
    // Sets no backend instead of restoring an earlier one, so these objects must not be nested.
    ~ScopedLogCapture() { log::set_backend(nullptr); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    LogCapture& operator*() const { return *capture_; }
    LogCapture* operator->() const { return capture_.get(); }

private:
    std::shared_ptr<LogCapture> capture_;
};

}  // namespace kelmo::test
