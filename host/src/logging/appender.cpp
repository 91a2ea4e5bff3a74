/*
 * Builds the appender that matches the configured kind, and supplies a reusable per-thread line
 * buffer and a direct path to standard error.
 */
#include "logging/appender.hpp"

#include <unistd.h>

#include <variant>

namespace kelmo::logging {

std::string& line_buffer() {
    // The next call on the same thread empties this same string, so a caller must be done with it
    // by then.
    thread_local std::string line;
    line.clear();
    return line;
}

void report_problem(std::string_view text) {
    std::string line = "log: ";
    line.append(text);
    line += '\n';
    // The whole line goes out in one call, and a failed or short write is ignored.
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line.data(), line.size());
}

std::expected<std::shared_ptr<Appender>, std::string> make_appender(const AppenderConfig& config,
                                                                   const OpenContext& context) {
    Encoder encoder(config.encoder);
    if (const auto* console = std::get_if<ConsoleAppenderConfig>(&config.kind)) {
        const int fd = console->target == ConsoleTarget::stderr_stream ? STDERR_FILENO : STDOUT_FILENO;
        return console_appender(fd, std::move(encoder), console->tty_only);
    }
    if (const auto* file = std::get_if<FileAppenderConfig>(&config.kind)) {
        return file_appender(*file, std::move(encoder));
    }
    return rolling_file_appender(std::get<RollingFileAppenderConfig>(config.kind), std::move(encoder),
                                 context);
}

}  // namespace kelmo::logging
