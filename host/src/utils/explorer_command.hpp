#pragma once
// The Windows form of "show this file selected in Explorer", kept as plain values so that it
// can be checked on any platform.

#include <string>
#include <string_view>
#include <vector>

namespace kelmo::utils {

// The path with every "/" turned into "\"; nothing else changes.
std::string to_windows_separators(std::string_view path);

// Program and arguments: "explorer.exe", "/select,", the path with Windows separators.
std::vector<std::string> explorer_arguments(std::string_view path);

// The command line Windows builds from a program and its arguments: the program in double
// quotes, each argument after one blank, quoted when it holds a blank or a tab or is empty.
std::string windows_command_line(const std::vector<std::string>& argv);

}  // namespace kelmo::utils
