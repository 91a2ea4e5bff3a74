#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "logging/appender.hpp"
#include "logging/log_file.hpp"
#include "logging/roller.hpp"
#include "logging/time_trigger.hpp"
#include "logging/writer_first_mutex.hpp"

namespace kelmo::logging {

namespace {

using time_point = std::chrono::system_clock::time_point;

// A size trigger's limit; no limit under another trigger.
std::uint64_t size_limit(const Trigger& trigger) {
    const auto* size = std::get_if<SizeTrigger>(&trigger);
    return size ? size->limit : std::numeric_limits<std::uint64_t>::max();
}

class RollingFileAppender final : public Appender {
public:
    RollingFileAppender(const RollingFileAppenderConfig& config, LogFile file, Encoder encoder,
                        Clock clock)
        : file_(std::move(file)),
          limit_(size_limit(config.trigger)),
          timed_(std::holds_alternative<TimeTrigger>(config.trigger)),
          encoder_(std::move(encoder)),
          path_(config.path),
          trigger_(config.trigger),
          roller_(config.roller),
          clock_(std::move(clock)) {
        if (const auto* time = std::get_if<TimeTrigger>(&trigger_)) {
            // A file last written in a period that has ended is rolled by the first line, as if
            // the program had been running all along.
            const auto now = clock_();
            next_roll_ = next_roll(*time, file_->size() > 0 ? std::min(file_->modified(), now) : now);
        }
    }

    // A time roll comes before the line, which belongs to the new period; a size roll after
    // it, so that the line which crosses the limit is archived with the rest. Lines share the
    // file, since the system appends each whole; a roll, and the reopening after it, have it
    // alone.
    void append(const log::Record& record) override {
        auto& line = line_buffer();
        encoder_.encode(record, false, line);
        bool written = false;
        {
            const std::shared_lock sharing(mutex_);
            if (file_ && !time_roll_due()) {
                if (file_->write(line) <= limit_) {
                    return;
                }
                written = true;
            }
        }
        const std::lock_guard alone(mutex_);
        if (!written && !write_alone(line)) {
            return;
        }
        // Another thread may have rolled meanwhile, or followed this line into the file.
        if (size_passed()) {
            roll_now();
        }
    }

private:
    bool time_roll_due() const { return timed_ && clock_() >= next_roll_; }

    // False when the file cannot be reopened, and the line is lost.
    bool write_alone(std::string_view line) {
        if (const auto* time = std::get_if<TimeTrigger>(&trigger_)) {
            if (const auto now = clock_(); now >= next_roll_) {
                next_roll_ = next_roll(*time, now);
                // An empty file would only push a real archive out of the window.
                if (file_ && file_->size() > 0) {
                    roll_now();
                }
            }
        }
        if (!file_) {
            auto reopened = LogFile::open(path_, true);
            if (!reopened) {
                return false;
            }
            file_ = std::move(*reopened);
        }
        file_->write(line);
        return true;
    }

    bool size_passed() const { return file_ && file_->size() > limit_; }

    void roll_now() {
        file_.reset();
        if (auto rolled = roll(roller_, path_); !rolled) {
            report_problem(rolled.error());
        }
    }

    // What every line reads comes first, side by side.
    WriterFirstMutex mutex_;
    std::optional<LogFile> file_;  // empty after a roll until the next line
    std::uint64_t limit_;          // the size trigger's, else none
    bool timed_;                   // a time trigger
    Encoder encoder_;
    std::filesystem::path path_;
    Trigger trigger_;
    Roller roller_;
    Clock clock_;
    time_point next_roll_ = time_point::max();
};

// Before the file is opened, so that `append: false` cannot empty what is to be archived.
void roll_at_start(const RollingFileAppenderConfig& config, const OnStartupTrigger& trigger) {
    struct stat st {};
    if (::stat(config.path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) < trigger.min_size) {
        return;
    }
    if (auto rolled = roll(config.roller, config.path); !rolled) {
        report_problem(rolled.error());
    }
}

}  // namespace

std::expected<std::shared_ptr<Appender>, std::string> rolling_file_appender(
    const RollingFileAppenderConfig& config, Encoder encoder, const OpenContext& context) {
    if (const auto* startup = std::get_if<OnStartupTrigger>(&config.trigger); startup && context.program_start) {
        roll_at_start(config, *startup);
    }
    auto file = LogFile::open(config.path, config.append);
    if (!file) {
        return std::unexpected(file.error());
    }
    return std::make_shared<RollingFileAppender>(config, std::move(*file), std::move(encoder),
                                                 context.clock);
}

}  // namespace kelmo::logging
