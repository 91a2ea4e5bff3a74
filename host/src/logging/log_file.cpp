#include "logging/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>


namespace kelmo::logging {

std::expected<LogFile, std::string> LogFile::open(const std::filesystem::path& path, bool append) {
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) {
            return std::unexpected(
                fmt::format("cannot create {}: {}", path.parent_path().string(), ec.message()));
        }
    }
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (append ? 0 : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        return std::unexpected(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return LogFile(fd, 0, std::chrono::system_clock::now());
    }
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return LogFile(fd, static_cast<std::uint64_t>(st.st_size), modified);
}

LogFile::LogFile(LogFile&& other) noexcept
    : fd_(other.fd_), size_(other.size()), modified_(other.modified_) {
    other.fd_ = -1;
}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        size_.store(other.size(), std::memory_order_relaxed);
        modified_ = other.modified_;
        other.fd_ = -1;
    }
    return *this;
}

LogFile::~LogFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace kelmo::logging
