#include "utils/explorer_command.hpp"

#include <algorithm>

namespace kelmo::utils {

namespace {

// Backslashes only need doubling where a double quote follows them, including the closing
// quote that this function adds.
void append_argument(std::string& line, std::string_view arg, bool force_quotes) {
    const bool quote = force_quotes || arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
    if (quote) {
        line += '"';
    }
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    if (quote) {
        line.append(backslashes * 2, '\\');
        line += '"';
    } else {
        line.append(backslashes, '\\');
    }
}

}  // namespace

std::string to_windows_separators(std::string_view path) {
    std::string converted(path);
    std::ranges::replace(converted, '/', '\\');
    return converted;
}

std::vector<std::string> explorer_arguments(std::string_view path) {
    return {"explorer.exe", "/select,", to_windows_separators(path)};
}

std::string windows_command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        append_argument(line, argv[i], i == 0);
    }
    return line;
}

}  // namespace kelmo::utils
