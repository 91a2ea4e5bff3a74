#include "logging/gzip_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace kelmo::logging {

namespace {

// Why the compressed stream failed: zlib's own text, or the system's where zlib only saw an
// I/O error.
std::string gz_error(gzFile gz, int saved_errno) {
    int code = Z_OK;
    const char* text = gzerror(gz, &code);
    if (code == Z_ERRNO || text == nullptr || *text == '\0') {
        return std::strerror(saved_errno);
    }
    return text;
}

}  // namespace

std::expected<void, std::string> gzip_file(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
    auto cannot = [&](const std::string& why) {
        return std::unexpected(
            fmt::format("cannot compress {} into {}: {}", from.string(), to.string(), why));
    };
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return cannot(std::strerror(errno));
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return cannot(std::strerror(error));
    }
    auto failed = [&](const std::string& why) {
        std::error_code ignored;
        std::filesystem::remove(to, ignored);
        return cannot(why);
    };
    gzFile gz = gzdopen(out, "wb");
    if (gz == nullptr) {
        ::close(in);
        ::close(out);
        return failed("out of memory");
    }
    std::array<char, 64 * 1024> buffer;
    std::string problem;
    while (problem.empty()) {
        const auto n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            problem = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else if (gzwrite(gz, buffer.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) {
            problem = gz_error(gz, errno);
        }
    }
    ::close(in);
    // Closing writes what zlib still holds, so a full disk may show only here.
    errno = 0;
    const int closed = gzclose(gz);
    if (problem.empty() && closed != Z_OK) {
        problem = closed == Z_ERRNO && errno != 0 ? std::strerror(errno) : "the compressed stream failed";
    }
    if (!problem.empty()) {
        return failed(problem);
    }
    return {};
}

}  // namespace kelmo::logging
