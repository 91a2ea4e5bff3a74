#include <mutex>
#include <optional>

#include "logging/appender.hpp"
#include "logging/log_file.hpp"
#include "logging/roller.hpp"

namespace kelmo::logging {

namespace {

class RollingFileAppender final : public Appender {
public:
    RollingFileAppender(const RollingFileAppenderConfig& config, LogFile file, Pattern pattern)
        : path_(config.path),
          trigger_(config.trigger),
          roller_(config.roller),
          file_(std::move(file)),
          pattern_(std::move(pattern)) {}

    void append(const log::Record& record) override {
        auto& line = line_buffer();
        pattern_.format(record, false, line);
        const std::lock_guard lock(mutex_);
        if (!file_) {
            auto reopened = LogFile::open(path_, true);
            if (!reopened) {
                return;
            }
            file_ = std::move(*reopened);
        }
        file_->write(line);
        // The line that crosses the limit stays in the file that is archived.
        if (fires(trigger_, file_->size())) {
            file_.reset();
            if (auto rolled = roll(roller_, path_); !rolled) {
                report_problem(rolled.error());
            }
        }
    }

private:
    std::filesystem::path path_;
    SizeTrigger trigger_;
    Roller roller_;
    std::optional<LogFile> file_;  // empty after a roll until the next line
    Pattern pattern_;
    std::mutex mutex_;
};

}  // namespace

std::expected<std::shared_ptr<Appender>, std::string> rolling_file_appender(
    const RollingFileAppenderConfig& config, Pattern pattern) {
    auto file = LogFile::open(config.path, config.append);
    if (!file) {
        return std::unexpected(file.error());
    }
    return std::make_shared<RollingFileAppender>(config, std::move(*file), std::move(pattern));
}

}  // namespace kelmo::logging
