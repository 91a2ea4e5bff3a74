/*
 * Finds the running program's path through the link Linux keeps under /proc; a failed read becomes
 * an IoError.
 */
#include "base/self.hpp"

#include <system_error>

namespace kelmo::base {

std::expected<std::filesystem::path, IoError> executable_path() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::unexpected(io_error_from_errno(ec.value()));
    }
    return exe;
}

}  // namespace kelmo::base
