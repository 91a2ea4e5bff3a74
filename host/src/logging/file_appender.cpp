#include "logging/appender.hpp"
#include "logging/log_file.hpp"

namespace kelmo::logging {

namespace {

class FileAppender final : public Appender {
public:
    FileAppender(LogFile file, Encoder encoder) : file_(std::move(file)), encoder_(std::move(encoder)) {}

    void append(const log::Record& record) override {
        auto& line = line_buffer();
        encoder_.encode(record, false, line);
        // No lock: the system appends each line whole.
        file_.write(line);
    }

private:
    LogFile file_;
    Encoder encoder_;
};

}  // namespace

std::expected<std::shared_ptr<Appender>, std::string> file_appender(const FileAppenderConfig& config,
                                                                    Encoder encoder) {
    auto file = LogFile::open(config.path, config.append);
    if (!file) {
        return std::unexpected(file.error());
    }
    return std::make_shared<FileAppender>(std::move(*file), std::move(encoder));
}

}  // namespace kelmo::logging
