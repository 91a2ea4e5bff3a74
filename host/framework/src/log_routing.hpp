#pragma once
// The log handler as the platform's own libraries reach it.

#include <string_view>

#include <framework/log_sink.hpp>

namespace framework {

// Hands a line to the installed handler; false when none is installed.
bool log_to_handler(LogLevel level, std::string_view target, std::string_view message);

}  // namespace framework
