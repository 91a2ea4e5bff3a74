#include <mutex>

#include "logging/appender.hpp"
#include "logging/log_file.hpp"

namespace kelmo::logging {

namespace {

class FileAppender final : public Appender {
public:
    FileAppender(LogFile file, Pattern pattern) : file_(std::move(file)), pattern_(std::move(pattern)) {}

    void append(const log::Record& record) override {
        auto& line = line_buffer();
        pattern_.format(record, false, line);
        const std::lock_guard lock(mutex_);
        file_.write(line);
    }

private:
    LogFile file_;
    Pattern pattern_;
    std::mutex mutex_;
};

}  // namespace

std::expected<std::shared_ptr<Appender>, std::string> file_appender(const FileAppenderConfig& config,
                                                                    Pattern pattern) {
    auto file = LogFile::open(config.path, config.append);
    if (!file) {
        return std::unexpected(file.error());
    }
    return std::make_shared<FileAppender>(std::move(*file), std::move(pattern));
}

}  // namespace kelmo::logging
