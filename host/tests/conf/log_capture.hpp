/*
 * A LogCapture shares one CapturingBackend with the log. Records arrive through write and are
 * stored under a mutex, and the accessors hand out copies, so several threads may log while a test
 * reads.
 */
#pragma once
// Installs a backend that keeps every line, for checking what the settings code logged.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "logging/log.hpp"

namespace kelmo::conf::testing {

struct Line {
    log::Level level;
    std::string target;
    std::string message;

    bool operator==(const Line&) const = default;
};

class CapturingBackend : public log::Backend {
public:
    bool enabled(log::Level, std::string_view) const override { return true; }
    void write(const log::Record& r) override {
        const std::lock_guard lock(mutex_);
        // Target and message are copied, so a Line does not depend on the record's text staying
        // alive.
        lines_.push_back({r.level, std::string(r.target), std::string(r.message)});
    }
    std::vector<Line> lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        // Goes through lines() without locking here, since the mutex must not be locked twice by
        // one thread.
        for (const auto& l : lines()) {
            out.push_back(l.message);
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// Captures for as long as it lives.
class LogCapture {
public:
    LogCapture() : backend_(std::make_shared<CapturingBackend>()) { log::set_backend(backend_); }
    // Installs no backend at all, rather than an earlier one, so captures must not be nested.
    ~LogCapture() { log::set_backend(nullptr); }
    // A copy's destructor would end the capture for the other object.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const { return backend_->lines(); }
    std::vector<std::string> messages() const { return backend_->messages(); }

private:
    std::shared_ptr<CapturingBackend> backend_;
};

}  // namespace kelmo::conf::testing
