#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "logging/appender.hpp"

namespace kelmo::logging {

namespace {

class ConsoleAppender final : public Appender {
public:
    ConsoleAppender(int fd, Pattern pattern)
        : fd_(fd), colour_(::isatty(fd) == 1), pattern_(std::move(pattern)) {}

    void append(const log::Record& record) override {
        auto& line = line_buffer();
        pattern_.format(record, colour_, line);
        std::string_view rest = line;
        const std::lock_guard lock(mutex_);
        // A closed or missing stream is not a failure: the line is dropped.
        while (!rest.empty()) {
            const auto n = ::write(fd_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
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
