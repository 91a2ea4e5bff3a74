#pragma once
// An output of log lines. Each appender owns its file or stream and the lock it needs, so lines
// from many threads never interleave.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "logging/config.hpp"
#include "logging/log.hpp"
#include "logging/encoder.hpp"

namespace kelmo::logging {

class Appender {
public:
    virtual ~Appender() = default;
    virtual void append(const log::Record& record) = 0;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// What opening an output depends on besides its configuration.
struct OpenContext {
    // A reload is not a start: only the program's own start rolls under an onstartup trigger.
    bool program_start = false;
    // Read by time triggers.
    Clock clock = [] { return std::chrono::system_clock::now(); };
};

// A console on a descriptor; colour codes only when it is a terminal, and with `tty_only`
// nothing at all otherwise.
std::shared_ptr<Appender> console_appender(int fd, Encoder encoder, bool tty_only = false);

std::expected<std::shared_ptr<Appender>, std::string> file_appender(const FileAppenderConfig& config,
                                                                    Encoder encoder);

std::expected<std::shared_ptr<Appender>, std::string> rolling_file_appender(
    const RollingFileAppenderConfig& config, Encoder encoder, const OpenContext& context);

// Opens what the configuration describes; a failure says why.
std::expected<std::shared_ptr<Appender>, std::string> make_appender(const AppenderConfig& config,
                                                                   const OpenContext& context);

// The calling thread's scratch line, emptied.
std::string& line_buffer();

// One line on the standard error stream, for problems found while logging.
void report_problem(std::string_view text);

}  // namespace kelmo::logging
