#pragma once
// Small file operations with I/O errors as values, and the lock that serialises the process's
// work on its files.

#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "base/io_error.hpp"

namespace kelmo::base {

// Held around every file operation of the settings; recursive so that a read-amend-write can
// hold it across its parts.
std::recursive_mutex& file_operations_mutex();

// True when the path's metadata can be read (a file or a folder); false on any error.
bool path_exists(const std::filesystem::path& path);

// Creates the missing folders above the path and the file itself. Meant for a path where
// nothing exists; a file that appeared meanwhile is left as it is, never emptied.
std::expected<void, IoError> create_file(const std::filesystem::path& path);

// The whole file as bytes.
std::expected<std::string, IoError> read_file(const std::filesystem::path& path);

// Replaces the file's content as one step: the text goes to a temporary file beside it, is
// flushed to disk and renamed over the file, so that readers see the old or the new content
// whole. Temporary files that killed writes left beside it go with the next write that works.
// Fails without touching anything where writing in place would fail too: a read-only file or a
// folder in its place. Where the folder takes no new entries but the file may be written, the
// file is rewritten in place, the only way left, and a crash meanwhile can leave it half written.
std::expected<void, IoError> replace_file(const std::filesystem::path& path,
                                          std::string_view text);

}  // namespace kelmo::base
