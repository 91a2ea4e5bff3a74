#include "base/file_helpers.hpp"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/fd_io.hpp"

namespace kelmo::base {

namespace {

// Closes the descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the outcome; a close can reveal a failed write.
    std::expected<void, IoError> close() {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) {
            return std::unexpected(io_error_from_errno(errno));
        }
        return {};
    }

private:
    int fd_;
};

std::unexpected<IoError> last_error() { return std::unexpected(io_error_from_errno(errno)); }

std::expected<void, IoError> write_all(int fd, std::string_view text) {
    if (write_fully(fd, text) != text.size()) {
        return last_error();
    }
    return {};
}

// The mode of an existing file that an in-place write would accept; nothing when there is no
// file yet. Opening for writing (without emptying) asks the system itself, so the answer
// holds for root, immutable files and read-only mounts alike.
std::expected<std::optional<mode_t>, IoError> writable_mode(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::optional<mode_t>{};
        }
        return last_error();
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return last_error();
    }
    return std::optional<mode_t>{st.st_mode & 07777};
}

// The plain rewrite, for where no temporary file can be made beside the file.
std::expected<void, IoError> write_in_place(const std::filesystem::path& path, std::string_view text) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return last_error();
    }
    if (auto written = write_all(fd.get(), text); !written) {
        return written;
    }
    if (::fsync(fd.get()) != 0) {
        return last_error();
    }
    return fd.close();
}

// Makes a rename durable. Best effort: the new content is in place whether or not this works.
void sync_folder(const std::filesystem::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

// ".kelmo.conf.json.<pid>.<n>.tmp" for the file "kelmo.conf.json".
std::string temp_name(const std::string& file, unsigned n) {
    return fmt::format(".{}.{}.{}.tmp", file, ::getpid(), n);
}

bool is_temp_name(std::string_view name, const std::string& file) {
    const auto digits = [&name] {
        const auto end = name.find_first_not_of("0123456789");
        const bool some = end != 0 && end != std::string_view::npos;
        name.remove_prefix(some ? end : 0);
        return some;
    };
    const auto take = [&name](std::string_view part) {
        const bool there = name.starts_with(part);
        name.remove_prefix(there ? part.size() : 0);
        return there;
    };
    return take(".") && take(file) && take(".") && digits() && take(".") && digits() && name == ".tmp";
}

// A writer holds a lock on its temporary file for as long as it writes, and the system lets the
// lock go when the writer ends however it ends; so a temporary file that can be locked is left
// over from a write that was killed. The file locked must still be the one of that name.
void remove_abandoned_temps(const std::filesystem::path& folder, const std::string& file) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temp_name(entry->d_name, file)) {
            continue;
        }
        Descriptor fd(::openat(::dirfd(dir), entry->d_name,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat locked {}, named {};
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &locked) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(locked.st_mode) && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Takes the lock of a temporary file just made. False when the lock is held already or the file
// is gone by the time it is held: a writer cleaning up took it for abandoned.
bool lock_new_temp(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // a file system without locks cannot tell either; the write goes on unprotected
        return errno != EWOULDBLOCK;
    }
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// A symbolic link is followed, as a write in place would: the link stays and its target gets
// the new content.
std::filesystem::path link_target(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto target = std::filesystem::canonical(path, ec);
        if (!ec) {
            return target;
        }
    }
    return path;
}

}  // namespace

std::recursive_mutex& file_operations_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

bool path_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::expected<void, IoError> create_file(const std::filesystem::path& path) {
    const std::lock_guard lock(file_operations_mutex());
    const auto parent = path.parent_path();
    if (!parent.empty() && !path_exists(parent)) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            return std::unexpected(io_error_from_errno(ec.value()));
        }
    }
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) {
        return last_error();
    }
    return fd.close();
}

std::expected<std::string, IoError> read_file(const std::filesystem::path& path) {
    const std::lock_guard lock(file_operations_mutex());
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return last_error();
    }
    auto text = read_fully(fd.get());
    if (!text) {
        return std::unexpected(io_error_from_errno(text.error()));
    }
    return std::move(*text);
}

std::expected<void, IoError> replace_file(const std::filesystem::path& link_or_file,
                                          std::string_view text) {
    const std::lock_guard lock(file_operations_mutex());
    const auto path = link_target(link_or_file);
    const auto mode = writable_mode(path);
    if (!mode) {
        return std::unexpected(mode.error());
    }
    static std::atomic<unsigned> counter{0};
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const auto file = path.filename().string();
    std::filesystem::path temp;
    int raw = -1;
    // a unique name per process and call, so writers in other processes never share one
    for (int attempt = 0; raw < 0; ++attempt) {
        temp = folder / temp_name(file, counter.fetch_add(1));
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (raw < 0 && (errno == EACCES || errno == EPERM) && *mode) {
            // a folder that takes no new entries still lets its writable file be rewritten
            return write_in_place(path, text);
        }
        if (raw < 0 && (errno != EEXIST || attempt == 100)) {
            return last_error();
        }
        if (raw >= 0 && !lock_new_temp(raw)) {
            ::close(raw);
            raw = -1;
        }
    }
    Descriptor fd(raw);
    // holds the lock past the close below, which must come before the rename to report a late
    // write error, until the file has its final name
    const Descriptor held(::dup(raw));
    auto written = write_all(fd.get(), text);
    if (written && *mode && ::fchmod(fd.get(), **mode) != 0) {
        written = last_error();
    }
    if (written && ::fsync(fd.get()) != 0) {
        written = last_error();
    }
    if (written) {
        written = fd.close();
    }
    if (written && ::rename(temp.c_str(), path.c_str()) != 0) {
        written = last_error();
    }
    if (!written) {
        ::unlink(temp.c_str());
        return written;
    }
    sync_folder(folder);
    remove_abandoned_temps(folder, file);
    return {};
}

}  // namespace kelmo::base
