/*
 * Repeats partial reads and writes until the data is through or the system reports an error. Both
 * writers share the loop in fully and differ only in the call they pass it; a short count leaves
 * errno for the caller to read.
 */
#include "base/fd_io.hpp"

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

// Needs errno untouched since the first write, as a negative result is judged by it. With 10 bytes
// of text and a first result of 4, the loop gets the last 6 and the sum is 10 on success.
std::size_t append_rest(int fd, std::string_view text, ssize_t first) {
    // A pipe cannot take an offset: a plain write.
    if (first < 0 && errno == ESPIPE) {
        return write_fully(fd, text);
    }
    // Whatever the first write met, the loop goes on from what it took.
    const auto taken = first > 0 ? static_cast<std::size_t>(first) : 0;
    return taken + fully(text.substr(taken), [fd](const char* data, std::size_t size) {
               return ::pwrite(fd, data, size, 0);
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
            // Bytes gathered before the failure are dropped.
            return std::unexpected(errno);
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace kelmo::base
