#include <unistd.h>

#include <mutex>

#include "logging/appender.hpp"
#include "base/fd_io.hpp"

namespace kelmo::logging {

namespace {

class ConsoleAppender final : public Appender {
public:
    ConsoleAppender(int fd, Encoder encoder, bool tty_only)
        : fd_(fd), colour_(::isatty(fd) == 1), silent_(tty_only && !colour_), encoder_(std::move(encoder)) {}

    void append(const log::Record& record) override {
        if (silent_) {
            return;
        }
        auto& line = line_buffer();
        encoder_.encode(record, colour_, line);
        const std::lock_guard lock(mutex_);
        // A closed or missing stream is not a failure: the line is dropped.
        (void)base::write_fully(fd_, line);
    }

private:
    int fd_;
    bool colour_;  // a terminal
    bool silent_;
    Encoder encoder_;
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<Appender> console_appender(int fd, Encoder encoder, bool tty_only) {
    return std::make_shared<ConsoleAppender>(fd, std::move(encoder), tty_only);
}

}  // namespace kelmo::logging
