/*
 * Brings failures from the place they are thrown to a single report, which goes to the installed
 * hook or else to stderr. run_guarded catches what its function lets out and reports it, then ends
 * the process on the main thread but returns normally on others. Exceptions that nothing catches
 * reach on_terminate, which is in place only after set_failure_hook has been called.
 */
#include <framework/failure.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "main_thread.hpp"

namespace framework {
namespace {

void write_to_stderr(std::optional<std::string_view> message, const std::source_location& where) {
    fmt::print(stderr, "{}\n {}:{}:{}\n", message.value_or("failure without a message"),
               where.file_name(), where.line(), where.column());
}

std::mutex hook_mutex;
std::shared_ptr<const FailureHook> current_hook;

void report(std::optional<std::string_view> message, const std::source_location& where) {
    std::shared_ptr<const FailureHook> hook;
    {
        // The lock covers the copy alone: the hook runs outside it, so it may call
        // set_failure_hook without deadlock, and the copy keeps it alive if it is replaced
        // meanwhile.
        std::lock_guard lock(hook_mutex);
        hook = current_hook;
    }
    try {
        if (hook && *hook) {
            (*hook)(message, where);
        } else {
            write_to_stderr(message, where);
        }
    } catch (...) {
        // the report itself must never fail outward
    }
}

[[noreturn]] void end_process() {
    std::fflush(nullptr);
    std::exit(101);
}

// Reports the exception being handled; where stands in for exceptions that carry no location.
void report_current(const std::source_location& where) {
    try {
        // Rethrows to sort the exception by type, which works only while one is being handled.
        throw;
    } catch (const Failure& f) {
        report(f.message, f.where);
    } catch (const std::exception& e) {
        report(std::string_view(e.what()), where);
    } catch (...) {
        report(std::nullopt, where);
    }
}

void on_terminate() {
    // Terminate can also come without an exception, as when a joinable std::thread is destroyed.
    if (std::current_exception()) {
        report_current(std::source_location::current());
    } else {
        report(std::nullopt, std::source_location::current());
    }
    // _Exit runs no destructors or exit handlers and need not flush streams, so buffered output is
    // written first.
    std::fflush(nullptr);
    std::_Exit(101);
}

}  // namespace

void fail(std::string message, std::source_location where) {
    throw Failure(std::move(message), where);
}

void set_failure_hook(FailureHook hook) {
    {
        std::lock_guard lock(hook_mutex);
        current_hook = std::make_shared<const FailureHook>(std::move(hook));
    }
    std::set_terminate(on_terminate);
}

void run_guarded(std::function<void()> fn, std::source_location where) {
    try {
        fn();
        return;
    } catch (...) {
        report_current(where);
    }
    if (is_main_thread()) {
        end_process();
    }
}

}  // namespace framework
