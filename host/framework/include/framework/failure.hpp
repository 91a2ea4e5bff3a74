#pragma once
// Last-chance failures: whatever escapes user code that the framework calls reaches one
// process-wide hook exactly once. On the main thread the process then ends with status 101;
// on any other thread only that task or thread ends.

#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace framework {

struct Failure : std::exception {
    std::optional<std::string> message;
    std::source_location where;

    Failure(std::optional<std::string> text, std::source_location loc)
        : message(std::move(text)), where(loc) {}
    const char* what() const noexcept override {
        return message ? message->c_str() : "failure without a message";
    }
};

[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

using FailureHook =
    std::function<void(std::optional<std::string_view> message, const std::source_location&)>;

// Replaces the process-wide hook (the default writes to standard error) and installs a
// terminate handler that reports through it as well. Safe from any thread.
void set_failure_hook(FailureHook hook);

// Runs fn; a failure escaping it is reported once through the hook, then the process ends with
// status 101 when this is the main thread, otherwise run_guarded returns.
void run_guarded(std::function<void()> fn,
                 std::source_location where = std::source_location::current());

}  // namespace framework
