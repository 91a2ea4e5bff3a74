#include "base/fd_io.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace kelmo::base {

namespace {

template <typename Write>
std::size_t fully(std::string_view text, Write write) {
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = write(text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            errno = ENOSPC;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    return written;
}

}  // namespace

std::size_t write_fully(int fd, std::string_view text) {
    return fully(text, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

std::size_t append_fully(int fd, std::string_view text) {
    // An explicit offset spares the system the descriptor's position and the lock guarding it;
    // a pipe or an older system takes a plain write.
    return fully(text, [fd](const char* data, std::size_t size) {
        iovec part{const_cast<char*>(data), size};
        const auto n = ::pwritev2(fd, &part, 1, 0, RWF_APPEND);
        return n < 0 && (errno == EOPNOTSUPP || errno == ENOSYS || errno == ESPIPE) ? ::write(fd, data, size) : n;
    });
}

std::expected<std::string, int> read_fully(int fd) {
    std::string text;
    char buffer[8192];
    while (true) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::unexpected(errno);
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace kelmo::base
