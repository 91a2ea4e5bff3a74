#include "app/failure_hook.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/untrusted_text.hpp"
#include "logging/log.hpp"

namespace kelmo::app {

FailureReport failure_report(std::optional<std::string_view> message, const std::source_location& where) {
    return {
        .message = message ? std::string(*message) : std::string("未知错误"),
        .location = fmt::format("错误位置: {}:{}:{}", where.file_name(), where.line(), where.column()),
    };
}

void failure_hook(std::optional<std::string_view> message, const std::source_location& where) {
    const FailureReport report = failure_report(message, where);
    // One write, so that reports of two threads failing at once do not interleave.
    const std::string text = fmt::format("{}\n {}\n", report.message, report.location);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    // A failure's text may carry what a page or a server sent (an update's failure, say).
    log::error("kelmo", "{}", base::loggable(report.message));
    log::error("kelmo", "{}", report.location);
}

}  // namespace kelmo::app
