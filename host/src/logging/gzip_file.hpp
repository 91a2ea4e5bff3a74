#pragma once
// A file written again as a gzip file.

#include <expected>
#include <filesystem>
#include <string>

namespace kelmo::logging {

// Compresses `from` into `to` (replaced if present); `from` stays. A failure leaves no
// half-written `to`.
std::expected<void, std::string> gzip_file(const std::filesystem::path& from,
                                           const std::filesystem::path& to);

}  // namespace kelmo::logging
