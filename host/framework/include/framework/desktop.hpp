#pragma once
// Handing files to the desktop: its file manager, and the default programs it names.

#include <expected>
#include <filesystem>
#include <string>

#include <framework/error.hpp>

namespace framework {

// Asks the desktop's file manager (org.freedesktop.FileManager1) to show file selected and waits
// up to five seconds for its answer. On success, a description of the request for the log. Any
// thread but the main one.
std::expected<std::string, Error> show_in_file_manager(const std::filesystem::path& file);

// Opens path with the program that the desktop names as the default for it, and returns once
// that has been started. On success, a description of the started program for the log. Any
// thread but the main one: the start runs on the main loop.
std::expected<std::string, Error> open_with_default_program(const std::filesystem::path& path);

}  // namespace framework
