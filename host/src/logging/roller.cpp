#include "logging/roller.hpp"

#include <system_error>

#include <fmt/format.h>

#include "logging/gzip_file.hpp"

namespace kelmo::logging {

namespace {

std::filesystem::path archive(const FixedWindowRoller& r, std::uint32_t index) {
    std::string name = r.pattern;
    const auto number = std::to_string(index);
    for (auto at = name.find("{}"); at != std::string::npos; at = name.find("{}", at + number.size())) {
        name.replace(at, 2, number);
    }
    return name;
}

// A rename that also works across file systems. A file in the way is deleted first rather than
// replaced by the rename: ext4 writes out a file that replaces another by rename, in the rename
// itself, which would cost the logging thread the writing of a whole archive at every roll.
std::expected<void, std::string> move_file(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
    std::error_code ec;
    if (to.has_parent_path()) {
        std::filesystem::create_directories(to.parent_path(), ec);
    }
    std::filesystem::remove(to, ec);
    std::filesystem::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) {
            std::filesystem::remove(from, ec);
        }
    }
    if (ec) {
        return std::unexpected(
            fmt::format("cannot move {} to {}: {}", from.string(), to.string(), ec.message()));
    }
    return {};
}

std::expected<void, std::string> delete_file(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec) {
        return std::unexpected(fmt::format("cannot delete {}: {}", file.string(), ec.message()));
    }
    return {};
}

// Oldest first, so that each archive moves into a free place; the last one is overwritten.
std::expected<void, std::string> shift_window(const FixedWindowRoller& r) {
    for (auto i = r.base + r.count - 1; i > r.base; --i) {
        const auto from = archive(r, i - 1);
        std::error_code ec;
        if (!std::filesystem::exists(from, ec)) {
            continue;
        }
        if (auto moved = move_file(from, archive(r, i)); !moved) {
            return moved;
        }
    }
    return {};
}

std::expected<void, std::string> roll_window(const FixedWindowRoller& r,
                                             const std::filesystem::path& file) {
    if (r.count == 0) {
        return delete_file(file);
    }
    const auto newest = archive(r, r.base);
    if (!r.gzip) {
        if (auto shifted = shift_window(r); !shifted) {
            return shifted;
        }
        return move_file(file, newest);
    }
    // Compressed before the window moves, so that a failure leaves every archive in its place.
    auto packed = newest;
    packed += ".part";
    std::error_code ec;
    std::filesystem::create_directories(newest.parent_path(), ec);
    if (auto done = gzip_file(file, packed); !done) {
        return std::unexpected(done.error() + "; the log file is kept as it is, uncompressed");
    }
    auto placed = shift_window(r);
    if (placed) {
        placed = move_file(packed, newest);
    }
    if (!placed) {
        std::filesystem::remove(packed, ec);
        return placed;
    }
    return delete_file(file);
}

}  // namespace

std::expected<void, std::string> roll(const Roller& roller, const std::filesystem::path& file) {
    if (const auto* window = std::get_if<FixedWindowRoller>(&roller)) {
        return roll_window(*window, file);
    }
    return delete_file(file);
}

}  // namespace kelmo::logging
