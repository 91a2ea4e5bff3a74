#include "updater/installer_start.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <framework/process.hpp>
#include <framework/process_exit.hpp>

#include "self.hpp"
#include "updater/texts.hpp"

namespace framework::updater {
namespace {

namespace fs = std::filesystem;

// A program started with its arguments, its own name first.
Program program(const std::string& path, const Args& args, Lookup lookup) {
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    return {path, std::move(argv), lookup};
}

// The exit code of a program run to its end, -1 after a signal, or the reason it could not run.
std::expected<int, Error> run(const std::string& path, const Args& args) {
    auto ended = run_program(program(path, args, Lookup::search_path));
    if (!ended) {
        return std::unexpected(ended.error());
    }
    return ended->code.value_or(-1);
}

[[noreturn]] void end_for_installer() { exit_at_once(0); }

Error start_msiexec(const std::string& package_path, const StartSettings& settings) {
    const auto args = msiexec_args(package_path, settings.install_mode, settings.extra, settings.program_args);
    if (auto started = start_program(program(local_program(msiexec_file(settings.system_root)), args, Lookup::search_path)); !started) {
        return system_error(started.error().message);
    }
    end_for_installer();
}

// The scheduled task that runs the package without asking for elevation, when there is one.
Error start_msi(const Package& package, bool with_elevated_task, const StartSettings& settings) {
    if (!with_elevated_task || !settings.exe_file_name) {
        return start_msiexec(package.installer.string(), settings);
    }
    const auto task = elevated_task_name(*settings.exe_file_name);
    if (auto queried = run("schtasks", schtasks_query_args(task)); !queried || *queried != 0) {
        return start_msiexec(package.installer.string(), settings);
    }
    const auto moved = moved_package_path(package.folder.string(), *settings.exe_file_name);
    std::error_code ec;
    fs::rename(package.installer, moved, ec);
    if (ec) {
        return system_error(ec.message());
    }
    auto ran = run("schtasks", schtasks_run_args(task));
    if (!ran) {
        return system_error(ran.error().message);
    }
    if (*ran == 0) {
        end_for_installer();
    }
    return start_msiexec(moved, settings);
}

Error start_nsis(const Package& package, const StartSettings& settings) {
    std::error_code ec;
    fs::permissions(package.installer, fs::perms::owner_exec, fs::perm_options::add, ec);
    if (ec) {
        return system_error(ec.message());
    }
    const auto args = nsis_args(settings.install_mode, settings.program_args, settings.extra);
    if (auto started = start_program(program(package.installer.string(), args, Lookup::as_given)); !started) {
        return system_error(started.error().message);
    }
    end_for_installer();
}

}  // namespace

StartSettings own_start_settings(std::string install_mode, Args extra) {
    auto args = self::arguments();
    StartSettings settings{std::move(install_mode), std::move(extra),
                           Args(args.empty() ? args.end() : args.begin() + 1, args.end()), std::nullopt, std::nullopt};
    if (auto exe = self::executable(); exe && !exe->filename().empty()) {
        settings.exe_file_name = exe->filename().string();
    }
    if (const char* root = std::getenv("SYSTEMROOT")) {
        settings.system_root = root;
    }
    return settings;
}

Error start_installer(const Package& package, bool with_elevated_task, const StartSettings& settings) {
    return package.kind == InstallerKind::nsis ? start_nsis(package, settings)
                                               : start_msi(package, with_elevated_task, settings);
}

std::string local_program(std::string_view windows_file) {
    auto name = windows_file.substr(windows_file.find_last_of('\\') + 1);
    if (name.ends_with(".exe")) {
        name.remove_suffix(4);
    }
    return std::string(name);
}

}  // namespace framework::updater
