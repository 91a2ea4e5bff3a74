#pragma once
// The last-chance report of every failure that no code handles.

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace kelmo::app {

struct FailureReport {
    std::string message;   // the failure's own text, else "未知错误"
    std::string location;  // "错误位置: file:line:column"
};

FailureReport failure_report(std::optional<std::string_view> message, const std::source_location& where);

// Writes the report to standard error (the second line after one blank) and, when a logger
// takes it, as two error records. Any thread, several at once; keeps no state.
void failure_hook(std::optional<std::string_view> message, const std::source_location& where);

}  // namespace kelmo::app
