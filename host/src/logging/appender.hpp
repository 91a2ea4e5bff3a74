#pragma once
// An output of log lines. Each appender owns its file or stream and its lock, so lines written
// from many threads never interleave.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "logging/config.hpp"
#include "logging/log.hpp"
#include "logging/pattern.hpp"

namespace kelmo::logging {

class Appender {
public:
    virtual ~Appender() = default;
    virtual void append(const log::Record& record) = 0;
};

// A console on a descriptor; colour codes only when it is a terminal.
std::shared_ptr<Appender> console_appender(int fd, Pattern pattern);

std::expected<std::shared_ptr<Appender>, std::string> file_appender(const FileAppenderConfig& config,
                                                                    Pattern pattern);

std::expected<std::shared_ptr<Appender>, std::string> rolling_file_appender(
    const RollingFileAppenderConfig& config, Pattern pattern);

// Opens what the configuration describes; a failure says why.
std::expected<std::shared_ptr<Appender>, std::string> make_appender(const AppenderConfig& config);

// The calling thread's scratch line, emptied.
std::string& line_buffer();

// One line on the standard error stream, for problems found while logging.
void report_problem(std::string_view text);

}  // namespace kelmo::logging
