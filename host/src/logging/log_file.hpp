#pragma once
// An open log file: each line goes out in one write, straight to the system (nothing buffered),
// appended whole even while other threads write to the same file.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/fd_io.hpp"

namespace kelmo::logging {

class LogFile {
public:
    // Creates missing folders; `append` false empties an existing file.
    static std::expected<LogFile, std::string> open(const std::filesystem::path& path, bool append);

    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    // Safe from many threads at once. The file's size with the line, as size() then says. The
    // line is counted before it goes out, as memory touched after a system call is slow to
    // reach; inline, so that no frame of its own waits on the system.
    std::uint64_t write(std::string_view line) {
        const auto size = size_.fetch_add(line.size(), std::memory_order_relaxed) + line.size();
        if (const auto written = base::append_fully(fd_, line); written != line.size()) {
            return size_.fetch_sub(line.size() - written, std::memory_order_relaxed) - (line.size() - written);
        }
        return size;
    }
    // Bytes in the file: its size on disk when opened plus what was written since.
    std::uint64_t size() const { return size_.load(std::memory_order_relaxed); }
    // When the file was last changed before it was opened.
    std::chrono::system_clock::time_point modified() const { return modified_; }

private:
    LogFile(int fd, std::uint64_t size, std::chrono::system_clock::time_point modified)
        : fd_(fd), size_(size), modified_(modified) {}

    int fd_ = -1;
    std::atomic<std::uint64_t> size_ = 0;
    std::chrono::system_clock::time_point modified_;
};

}  // namespace kelmo::logging
