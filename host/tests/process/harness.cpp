#include "harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "argv.hpp"

extern char** environ;

namespace kelmo::process_test {

namespace {

std::vector<std::string> env_entries(const std::map<std::string, std::string>& env) {
    std::vector<std::string> out;
    for (const auto& [key, value] : env) {
        out.push_back(key + "=" + value);
    }
    return out;
}

pid_t spawn(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
            posix_spawn_file_actions_t* actions) {
    std::vector<std::string> entries = env_entries(env);
    auto args = c_strings(argv);
    auto envp = c_strings(entries);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), env.empty() ? environ : envp.data()) != 0) {
        return -1;
    }
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A display number of its own, not the lowest free one: a number that another test's server
// has just let go of may still lose its socket to that server's shutdown.
class Xvfb {
public:
    Xvfb() {
        std::mt19937 random(static_cast<unsigned>(getpid()) ^ std::random_device{}());
        for (int attempt = 0; attempt < 20 && name_.empty(); ++attempt) {
            start(std::uniform_int_distribution(1000, 30000)(random));
        }
        if (name_.empty()) {
            throw std::runtime_error("Xvfb did not start");
        }
    }
    ~Xvfb() {
        kill(pid_, SIGTERM);
        wait_status(pid_);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& name() const { return name_; }

private:
    // The server writes its number once it accepts clients; one that cannot have it ends.
    void start(int number) {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const pid_t pid = spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(fds[1]),
                                 "-screen", "0", "2560x1600x24", "-nolisten", "tcp"},
                                {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string written;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            written += c;
        }
        close(fds[0]);
        if (pid < 0) {
            return;
        }
        if (written != std::to_string(number)) {
            kill(pid, SIGTERM);
            wait_status(pid);
            return;
        }
        pid_ = pid;
        name_ = ":" + written;
    }

    pid_t pid_ = -1;
    std::string name_;
};

std::map<std::string, std::string> display_env() {
    return {{"DISPLAY", display()}, {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"}};
}

XWindow describe(const std::string& id) {
    XWindow window{.id = id};
    const std::string info = capture({"xwininfo", "-id", id}, display_env()).out;
    const auto number = [&info](const char* label) {
        std::smatch m;
        return std::regex_search(info, m, std::regex(std::string(label) + ": +(-?\\d+)")) ? std::stoi(m[1]) : 0;
    };
    window.x = number("Absolute upper-left X");
    window.y = number("Absolute upper-left Y");
    window.width = number("Width");
    window.height = number("Height");
    window.viewable = info.find("Map State: IsViewable") != std::string::npos;
    window.name = capture({"xdotool", "getwindowname", id}, display_env()).out;
    if (!window.name.empty() && window.name.back() == '\n') {
        window.name.pop_back();
    }
    return window;
}

}  // namespace

const std::string& display() {
    static Xvfb xvfb;
    return xvfb.name();
}

Output capture(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = spawn(argv, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    Output output;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        output.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (pid >= 0) {
        output.status = wait_status(pid);
    }
    return output;
}

Sandbox::Sandbox() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("kelmo-process-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    fs::remove_all(root_);
    for (const char* dir : {"home", "config", "data", "cache", "runtime", "prog"}) {
        fs::create_directories(root_ / dir);
    }
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // A hard copy: the program finds config/ and logs/ beside its own resolved path.
    fs::copy_file(KELMO_BINARY, program());
    env = display_env();
    env["HOME"] = (root_ / "home").string();
    env["XDG_CONFIG_HOME"] = (root_ / "config").string();
    env["XDG_DATA_HOME"] = (root_ / "data").string();
    env["XDG_CACHE_HOME"] = (root_ / "cache").string();
    env["XDG_RUNTIME_DIR"] = (root_ / "runtime").string();
    env["NO_AT_BRIDGE"] = "1";
    env["LANG"] = "C.UTF-8";
}

Sandbox::~Sandbox() {
    if (!::testing::Test::HasFailure()) {
        fs::remove_all(root_);
    }
}

Program::Program(const Sandbox& sandbox, Stdout out, const std::vector<std::string>& args) : sandbox_(sandbox) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out_file = (sandbox.root() / "stdout.txt").string();
    const std::string err = (sandbox.root() / "stderr.txt").string();
    int pipe_fds[2] = {-1, -1};
    switch (out) {
    case Stdout::file:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        break;
    case Stdout::broken_pipe:
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        ::close(pipe_fds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        break;
    case Stdout::closed:
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    started_ = std::chrono::steady_clock::now();
    std::vector<std::string> argv = {sandbox.program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn(std::move(argv), sandbox.env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_fds[1] >= 0) {
        ::close(pipe_fds[1]);
    }
    if (pid_ < 0) {
        throw std::runtime_error("the program did not start");
    }
}

Program::~Program() {
    stop();
}

std::optional<int> Program::wait_exit(std::chrono::milliseconds wait) {
    wait_until(
        [this] {
            int status = 0;
            if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return status_.has_value();
        },
        wait);
    return status_;
}

void Program::stop() {
    if (status_) {
        return;
    }
    kill(pid_, SIGTERM);
    if (!wait_exit(10s)) {
        kill(pid_, SIGKILL);
        wait_exit(10s);
    }
}

std::vector<XWindow> Program::windows(bool only_viewable) const {
    std::vector<std::string> argv = {"xdotool", "search"};
    if (only_viewable) {
        argv.push_back("--onlyvisible");
    }
    argv.insert(argv.end(), {"--pid", std::to_string(pid_)});
    std::istringstream ids(capture(argv, display_env()).out);
    std::vector<XWindow> out;
    for (std::string id; std::getline(ids, id);) {
        out.push_back(describe(id));
    }
    return out;
}

std::optional<XWindow> Program::viewable_window(int width, int height) const {
    return viewable_window([&](const XWindow& window) { return window.width == width && window.height == height; });
}

std::optional<XWindow> Program::viewable_window(const std::function<bool(const XWindow&)>& wanted) const {
    for (const XWindow& window : windows(true)) {
        if (window.viewable && wanted(window)) {
            return window;
        }
    }
    return std::nullopt;
}

std::string Program::standard_error() const {
    return read_file(sandbox_.root() / "stderr.txt");
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

bool is_main(const XWindow& window) {
    return window.name == "衡锦匣" && window.width == main_width;
}

std::optional<XWindow> wait_for_main(const Program& program) {
    std::optional<XWindow> main;
    wait_until([&] { return (main = program.viewable_window(is_main)).has_value(); }, start_wait);
    return main;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string sqlite(const fs::path& db, const std::string& sql) {
    std::string out = capture({"sqlite3", db.string(), sql}).out;
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string x_property(const XWindow& window, const std::string& name) {
    return capture({"xprop", "-id", window.id, name}, display_env()).out;
}

std::optional<Size> minimum_size(const XWindow& window) {
    const std::string hints = x_property(window, "WM_NORMAL_HINTS");
    std::smatch m;
    if (std::regex_search(hints, m, std::regex("minimum size: (\\d+) by (\\d+)"))) {
        return Size{std::stoi(m[1]), std::stoi(m[2])};
    }
    return std::nullopt;
}

std::vector<LogLine> log_lines(const fs::path& log_file) {
    std::istringstream lines(read_file(log_file));
    std::vector<LogLine> out;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto end = line.find("] ");
        if (!line.starts_with("[") || end == std::string::npos) {
            continue;
        }
        std::istringstream header(line.substr(1, end - 1));
        std::string date, time, level, target;
        header >> date >> time >> level >> target;
        out.push_back({level, target, line.substr(end + 2)});
    }
    return out;
}

std::vector<std::string> log_messages(const fs::path& log_file, std::string_view target) {
    std::vector<std::string> out;
    for (const LogLine& line : log_lines(log_file)) {
        if (line.target == target || line.target.starts_with(std::string(target) + "::")) {
            out.push_back(line.message);
        }
    }
    return out;
}

}  // namespace kelmo::process_test
