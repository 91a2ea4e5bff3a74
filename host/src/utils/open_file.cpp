#include "utils/open_file.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <framework/spawn_attributes.hpp>

#include "base/untrusted_text.hpp"
#include "logging/log.hpp"
#include "utils/explorer_command.hpp"

extern char** environ;

namespace kelmo::utils {

namespace {

constexpr std::string_view target = "kelmo::utils";

enum class Streams { inherited, silenced };
// A bare name is looked up on PATH; a program chosen by its path is started from that path.
enum class Lookup { search_path, as_given };

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

// Started from an argv, never through a shell.
std::expected<pid_t, std::string> spawn(const std::vector<std::string>& argv, Streams streams,
                                        Lookup lookup = Lookup::search_path) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    FileActions files;
    if (streams == Streams::silenced) {
        posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const framework::SpawnAttributes attributes;
    pid_t pid = 0;
    const auto start = lookup == Lookup::search_path ? posix_spawnp : posix_spawn;
    int rc = start(&pid, args[0], &files.actions, attributes.get(), args.data(), environ);
    if (rc != 0) {
        return std::unexpected(std::generic_category().message(rc));
    }
    return pid;
}

std::expected<int, std::string> wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(std::generic_category().message(errno));
        }
    }
    return status;
}

// Nobody waits for the file manager, but its exit must still be collected.
void collect_later(pid_t pid) {
    std::thread([pid] { (void)wait_for(pid); }).detach();
}

std::string describe(pid_t pid, const std::vector<std::string>& argv, Streams streams) {
    const std::string_view out = streams == Streams::inherited ? "inherited" : "null";
    return fmt::format("Child {{ pid: {}, argv: {}, stdin: inherited, stdout: {}, stderr: {} }}", pid, argv, out,
                       out);
}

void log_started(pid_t pid, const std::vector<std::string>& argv, Streams streams) {
    const std::string logged = base::loggable(describe(pid, argv, streams));
    log::debug(target, "output={}", logged);
    log::debug(target, "output={}", logged);
}

std::string file_uri(const std::filesystem::path& path) {
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        const bool plain = std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        uri += plain ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    }
    return uri;
}

// The file manager's own "show this item" request; false when no file manager answers it.
bool show_item_over_dbus(const std::filesystem::path& file) {
    const std::vector<std::string> argv = {
        "gdbus", "call", "--session", "--timeout", "5",
        "--dest", "org.freedesktop.FileManager1",
        "--object-path", "/org/freedesktop/FileManager1",
        "--method", "org.freedesktop.FileManager1.ShowItems",
        fmt::format("['{}']", file_uri(file)), "",
    };
    auto pid = spawn(argv, Streams::silenced);
    if (!pid) {
        return false;
    }
    auto status = wait_for(*pid);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return false;
    }
    log_started(*pid, argv, Streams::silenced);
    return true;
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
    const std::vector<std::string> argv = {"xdg-open", folder.string()};
    auto pid = spawn(argv, Streams::inherited);
    if (!pid) {
        log::error(target, "Failed to execute process: {}", pid.error());
        return;
    }
    log_started(*pid, argv, Streams::inherited);
    collect_later(*pid);
}

}  // namespace

void open_file(std::string_view path) {
    log::info(target, "open_file: {}", base::loggable(to_windows_separators(path)));
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) {
        file = std::filesystem::path(path);
    }
    if (!show_item_over_dbus(file)) {
        open_folder(file);
    }
}

std::expected<void, std::string> run_and_wait(const std::string& program, const std::string& argument) {
    auto pid = spawn({program, argument}, Streams::inherited, Lookup::as_given);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    auto status = wait_for(*pid);
    if (!status) {
        return std::unexpected(status.error());
    }
    return {};
}

}  // namespace kelmo::utils
