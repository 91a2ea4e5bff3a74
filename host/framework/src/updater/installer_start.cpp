#include "updater/installer_start.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <framework/process_exit.hpp>
#include <framework/spawn_attributes.hpp>

#include "updater/texts.hpp"

extern char** environ;

namespace framework::updater {
namespace {

namespace fs = std::filesystem;

enum class Lookup { path, search };

// Started from an argument list, never through a shell; the error is the system's description.
std::expected<pid_t, std::string> start(const std::string& program, const Args& args, Lookup lookup) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    const SpawnAttributes attributes;
    pid_t pid = 0;
    const int rc = (lookup == Lookup::search ? posix_spawnp : posix_spawn)(&pid, program.c_str(), nullptr,
                                                                          attributes.get(), pointers.data(), environ);
    if (rc != 0) {
        return std::unexpected(std::generic_category().message(rc));
    }
    return pid;
}

// The exit code of a program run to its end, or the reason it could not run.
std::expected<int, std::string> run(const std::string& program, const Args& args) {
    auto pid = start(program, args, Lookup::search);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(std::generic_category().message(errno));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

[[noreturn]] void end_for_installer() { exit_at_once(0); }

std::string start_msiexec(const std::string& package_path, const StartSettings& settings) {
    const auto args = msiexec_args(package_path, settings.install_mode, settings.extra, settings.program_args);
    if (auto started = start(local_program(msiexec_file(settings.system_root)), args, Lookup::search); !started) {
        return system_error(started.error());
    }
    end_for_installer();
}

// The scheduled task that runs the package without asking for elevation, when there is one.
std::string start_msi(const Package& package, bool with_elevated_task, const StartSettings& settings) {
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
        return system_error(ran.error());
    }
    if (*ran == 0) {
        end_for_installer();
    }
    return start_msiexec(moved, settings);
}

std::string start_nsis(const Package& package, const StartSettings& settings) {
    std::error_code ec;
    fs::permissions(package.installer, fs::perms::owner_exec, fs::perm_options::add, ec);
    if (ec) {
        return system_error(ec.message());
    }
    const auto args = nsis_args(settings.install_mode, settings.program_args, settings.extra);
    if (auto started = start(package.installer.string(), args, Lookup::path); !started) {
        return system_error(started.error());
    }
    end_for_installer();
}

Args own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Args args;
    std::size_t start = all.find('\0');  // the program's own path is not passed on
    while (start != std::string::npos && start + 1 < all.size()) {
        const auto end = all.find('\0', start + 1);
        args.emplace_back(all.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
        start = end;
    }
    return args;
}

}  // namespace

StartSettings own_start_settings(std::string install_mode, Args extra) {
    StartSettings settings{std::move(install_mode), std::move(extra), own_arguments(), std::nullopt, std::nullopt};
    std::error_code ec;
    if (auto exe = fs::read_symlink("/proc/self/exe", ec); !ec && !exe.filename().empty()) {
        settings.exe_file_name = exe.filename().string();
    }
    if (const char* root = std::getenv("SYSTEMROOT")) {
        settings.system_root = root;
    }
    return settings;
}

std::string start_installer(const Package& package, bool with_elevated_task, const StartSettings& settings) {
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
