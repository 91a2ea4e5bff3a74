/*
 * Restarts the program by spawning the running executable with its own arguments and environment,
 * then leaving the current process.
 */
#include <fstream>
#include <iterator>
#include <spawn.h>

#include <framework/application.hpp>
#include <framework/log_sink.hpp>

extern char** environ;

namespace framework {
namespace {

std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    // The kernel puts a NUL after an argument: the 8 bytes of app, NUL, --x, NUL give "app" (start
    // 0, end 3) and "--x" (start 4, end 7), and start 8 ends the loop. An empty argument is kept
    // as an empty string.
    for (std::size_t start = 0; start < all.size();) {
        auto end = all.find('\0', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        args.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return args;
}

}  // namespace

void AppHandle::restart() const {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto args = own_arguments();
        if (args.empty()) {
            args.push_back(exe.string());
        }
        // argv holds pointers into the strings of args, so args must not change until the spawn
        // has returned.
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns the error number itself instead of setting errno. A failure is
        // logged, and exit(0) still follows.
        if (int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ); rc != 0) {
            log(LogLevel::error, "restart: cannot start {}: {}", exe.string(), std::strerror(rc));
        }
    }
    exit(0);
}

}  // namespace framework
