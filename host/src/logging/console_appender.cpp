#include <unistd.h>

#include <mutex>

#include "logging/appender.hpp"
#include "logging/fd_io.hpp"

namespace kelmo::logging {

namespace {

class ConsoleAppender final : public Appender {
public:
    ConsoleAppender(int fd, Pattern pattern)
        : fd_(fd), colour_(::isatty(fd) == 1), pattern_(std::move(pattern)) {}

    void append(const log::Record& record) override {
        auto& line = line_buffer();
        pattern_.format(record, colour_, line);
        const std::lock_guard lock(mutex_);
        // A closed or missing stream is not a failure: the line is dropped.
        (void)write_fully(fd_, line);
    }

private:
    int fd_;
    bool colour_;
    Pattern pattern_;
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<Appender> console_appender(int fd, Pattern pattern) {
    return std::make_shared<ConsoleAppender>(fd, std::move(pattern));
}

}  // namespace kelmo::logging
