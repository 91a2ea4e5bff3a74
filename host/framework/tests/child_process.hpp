#pragma once
// Programs and servers that tests start. Each runs in a process group of its own that is ended
// and reaped whole (a web view's helper processes outlive the program that started them), writes
// to files of its own so that no orphan can hold the test runner's pipe, and gets SIGTERM when
// the thread that started it ends, so that even a crashed test leaves none behind. Folders that
// such programs wrote into are removed without throwing.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace framework::testing {

// The argument and environment arrays that exec and posix_spawn take, null-terminated; valid
// while texts lives unchanged.
inline std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

// A child's standard output or error: a file (made anew), a descriptor of this process, or none.
struct Closed {};
using Sink = std::variant<std::filesystem::path, int, Closed>;

struct Command {
    std::vector<std::string> argv;  // argv[0] is looked up in the PATH of env
    std::optional<std::map<std::string, std::string>> env;  // none: this process's environment
    Sink out = std::filesystem::path("/dev/null");
    Sink err = std::filesystem::path("/dev/null");
    int pass_fd = -1;  // a descriptor the child keeps, as its descriptor 3
};

// The program as exec finds it in the folders of path; empty when it is not there.
inline std::string find_program(const std::string& name, const char* path) {
    if (name.find('/') != std::string::npos) {
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    }
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        auto end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

namespace child_detail {

// Only async-signal-safe calls between fork and exec: the test process may have threads.
// Descriptors opened here close at exec; only the targets stay.
inline bool place(int fd, int target) {
    return fd >= 0 && (fd == target ? ::fcntl(fd, F_SETFD, 0) == 0 : ::dup2(fd, target) == target);
}

inline bool redirect(const Sink& sink, int target, const char* file) {
    if (std::holds_alternative<Closed>(sink)) return ::close(target) == 0 || errno == EBADF;
    return place(std::holds_alternative<int>(sink) ? std::get<int>(sink)
                                                   : ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
                 target);
}

inline int status_of(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

}  // namespace child_detail

// Helpers that a child leaves behind come to this process when the child ends, so that
// end_group can reap them rather than leave them to whatever the system's first process does.
inline void adopt_orphans() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// The child's process id (its group's too); -1 when the program is not there or did not start.
inline pid_t start_in_group(const Command& command) {
    adopt_orphans();
    const auto& env = command.env;
    const char* path = std::getenv("PATH");
    if (env) {
        const auto it = env->find("PATH");
        path = it == env->end() ? nullptr : it->second.c_str();
    }
    const std::string program = find_program(command.argv.at(0), path);
    if (program.empty()) return -1;
    std::vector<std::string> argv = command.argv, entries;
    for (const auto& [key, value] : env.value_or(std::map<std::string, std::string>{})) {
        entries.push_back(key + "=" + value);
    }
    auto args = c_strings(argv);
    auto envp = c_strings(entries);
    char** child_env = env ? envp.data() : environ;
    const auto file_of = [](const Sink& sink) {
        const auto* file = std::get_if<std::filesystem::path>(&sink);
        return file != nullptr ? file->string() : std::string();
    };
    const std::string out_file = file_of(command.out), err_file = file_of(command.err);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        const bool ready = child_detail::place(::open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO) &&
                           child_detail::redirect(command.out, STDOUT_FILENO, out_file.c_str()) &&
                           child_detail::redirect(command.err, STDERR_FILENO, err_file.c_str()) &&
                           (command.pass_fd < 0 || child_detail::place(command.pass_fd, 3));
        if (!ready) ::_exit(127);
        ::close_range(command.pass_fd < 0 ? 3 : 4, ~0U, 0);
        ::execve(program.c_str(), args.data(), child_env);
        ::_exit(127);
    }
    if (pid > 0) {
        ::setpgid(pid, pid);  // also here: the caller may signal the group before the child ran
    }
    return pid;
}

// The child's exit status (128 + the signal when one ended it) once it has ended. It is not
// reaped, so its process id, and with it the group's, stays taken until end_group.
inline std::optional<int> exit_status(pid_t child) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != child) {
        return std::nullopt;
    }
    return child_detail::status_of(info);
}

namespace child_detail {

struct ProcessState {
    pid_t pid = 0;
    char state = 0;  // 'Z' for ended and not yet reaped
    pid_t parent = 0;
    pid_t group = 0;
};

// Every process of the system until wanted() holds; false when it never did.
template <class Wanted>
bool any_process(Wanted wanted) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (const dirent* entry = found ? nullptr : ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        // read(), not a stream: a stream throws when the process goes while it is read
        const int fd = ::open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[512];
        const ssize_t n = fd < 0 ? -1 : ::read(fd, buffer, sizeof buffer - 1);
        if (fd >= 0) ::close(fd);
        if (n <= 0) continue;
        buffer[n] = '\0';
        const char* end = std::strrchr(buffer, ')');
        ProcessState process{.pid = static_cast<pid_t>(std::atol(entry->d_name))};
        found = end != nullptr &&
                std::sscanf(end + 1, " %c %d %d", &process.state, &process.parent, &process.group) == 3 &&
                wanted(process);
    }
    ::closedir(proc);
    return found;
}

}  // namespace child_detail

// True while a process of the group lives; ended ones that nobody has reaped yet do not count.
inline bool group_alive(pid_t group) {
    if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
    return child_detail::any_process([group](const child_detail::ProcessState& p) {
        return p.group == group && p.state != 'Z' && p.state != 'X';
    });
}

// Ends the child's whole group: SIGTERM, then SIGKILL for whatever still lives after grace; waits
// until none of it lives and reaps the child. The child's exit status.
inline int end_group(pid_t child, std::chrono::milliseconds grace = std::chrono::seconds(10)) {
    using namespace std::chrono_literals;
    const auto wait_until_gone = [child](std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (group_alive(child)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    };
    ::kill(-child, SIGTERM);
    if (!wait_until_gone(grace)) {
        ::kill(-child, SIGKILL);
        wait_until_gone(30s);
    }
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED) != 0 && errno == EINTR) {
    }
    while (::waitpid(-child, nullptr, WNOHANG) > 0) {
    }
    return child_detail::status_of(info);
}

// A server for the length of a test or of a test program, ended with its group by the destructor.
class Server {
public:
    explicit Server(const Command& command) : pid_(start_in_group(command)) {
        if (pid_ < 0) throw std::runtime_error(command.argv.at(0) + " did not start");
    }
    ~Server() { end_group(pid_, std::chrono::seconds(5)); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

// Removes the folder when this process ends, after ending the processes it started: a web view's
// helpers write into their data folder until they end.
inline void remove_at_exit(const std::filesystem::path& folder);

// Removes the folder and all in it without throwing, trying again for a while: a process that
// has just ended may have been writing into it. False when something stayed.
inline bool remove_tree(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (!ec && !std::filesystem::exists(path, ec)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

inline void remove_at_exit(const std::filesystem::path& folder) {
    static auto* folders = new std::vector<std::filesystem::path>();
    if (folders->empty()) {
        std::atexit([] {
            std::vector<pid_t> children;
            const pid_t self = ::getpid();
            child_detail::any_process([&](const child_detail::ProcessState& p) {
                if (p.parent == self) children.push_back(p.pid);
                return false;
            });
            for (const pid_t child : children) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
            for (const auto& f : *folders) remove_tree(f);
        });
    }
    folders->push_back(folder);
}

}  // namespace framework::testing
