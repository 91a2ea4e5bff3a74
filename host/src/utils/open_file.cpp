#include "utils/open_file.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include <framework/desktop.hpp>
#include <framework/process.hpp>

#include "base/untrusted_text.hpp"
#include "logging/log.hpp"
#include "utils/explorer_command.hpp"

namespace kelmo::utils {

namespace {

constexpr std::string_view target = "kelmo::utils";

void log_started(const std::string& description) {
    const std::string logged = base::loggable(description);
    log::debug(target, "output={}", logged);
    log::debug(target, "output={}", logged);
}

// Only a folder: the default program of anything else would open it, whatever it is.
void open_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        log::error(target, "not opened, as it is not a folder: {}", base::loggable(folder.string()));
        return;
    }
    auto opened = framework::open_with_default_program(folder);
    if (!opened) {
        log::error(target, "Failed to execute process: {}", base::loggable(opened.error().message));
        return;
    }
    log_started(*opened);
}

}  // namespace

void open_file(std::string_view path) {
    log::info(target, "open_file: {}", base::loggable(to_windows_separators(path)));
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) {
        file = std::filesystem::path(path);
    }
    if (auto shown = framework::show_in_file_manager(file)) {
        log_started(*shown);
    } else {
        open_folder(file);
    }
}

std::expected<void, framework::Error> run_and_wait(const std::string& program, const std::string& argument) {
    auto ended = framework::run_program({program, {program, argument}, framework::Lookup::as_given});
    if (!ended) {
        return std::unexpected(ended.error());
    }
    return {};
}

}  // namespace kelmo::utils
