#pragma once
// Temporary folders, whole-file reads and captured standard streams for the logging tests.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace kelmo::logging::testing {

class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "kelmo-log-XXXXXX").string();
        path_ = ::mkdtemp(name.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// A local date and time.
inline std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour = 0,
                                                        int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written under another name and renamed into place: a watcher that reads meanwhile sees the
// old text or the new one, never the empty file in between (which reads as a configuration).
inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    const std::filesystem::path part = p.string() + ".part";
    std::ofstream(part, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::rename(part, p);
}

// What the `gzip` tool reads out of a compressed file; empty when it cannot.
inline std::string gunzip(const std::filesystem::path& p) {
    std::string text;
    if (FILE* pipe = ::popen(("gzip -dc '" + p.string() + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return text;
}

// A gzip file made by the `gzip` tool.
inline void gzip_into(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    if (FILE* pipe = ::popen(("gzip -c > '" + p.string() + "'").c_str(), "w")) {
        std::fwrite(text.data(), 1, text.size(), pipe);
        ::pclose(pipe);
    }
}

// Sends a standard stream's descriptor into a file for the object's life.
class FdCapture {
public:
    FdCapture(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)), saved_(::dup(fd)) {
        const int target = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(target, fd_);
        ::close(target);
    }
    ~FdCapture() {
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;

    std::string text() const { return read_file(file_); }

private:
    int fd_;
    std::filesystem::path file_;
    int saved_;
};

// Polls until `done` holds; false when it still does not after a generous deadline.
template <typename F>
bool eventually(F&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace kelmo::logging::testing
