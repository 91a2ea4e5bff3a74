#pragma once
// The downloaded package on disk: recognised by its first bytes, written or extracted into a new
// folder of the temporary folder, which stays there afterwards.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <framework/error.hpp>

namespace framework::updater {

enum class ContentKind { zip, exe, msi, unknown };
enum class InstallerKind { nsis, msi };

ContentKind recognise(std::string_view content);

struct Package {
    std::filesystem::path folder;     // the new ".tmp" folder
    std::filesystem::path installer;  // the file to start
    InstallerKind kind = InstallerKind::nsis;
};

// Creates ".tmp" + six random characters below temp_root and puts the content there; the error
// is the failure text.
std::expected<Package, Error> put_on_disk(std::string_view content, const std::filesystem::path& temp_root);

}  // namespace framework::updater
