/*
 * Starts one Xvfb and one session bus on first use and shares them among the tests of this
 * process. A Sandbox reads both addresses while it builds its environment, and a Program is
 * started from that environment; the Program keeps a reference to its Sandbox, so the Sandbox has
 * to outlive it. Questions about windows go through capture, which runs small X tools on the
 * shared display and returns their text for parsing. The waits poll such questions, and those of a
 * Program also give up once its process has ended.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.hpp"

namespace kelmo::process_test {

namespace {

using framework::testing::Closed;
using framework::testing::Command;
using framework::testing::Server;

// Reads what a server writes on the descriptor it was given once it is ready; empty when it
// ended without a word.
std::string first_line(int fd) {
    std::string written;
    char c = 0;
    // Reading byte by byte consumes nothing past the newline. The loop also stops at end of file,
    // which comes only when no write end is open, so callers close their own copy before they
    // read.
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        written += c;
    }
    return written;
}

// The servers of the whole test program, each writing to a file of its own in one folder.
class Servers {
public:
    // The process id in the name keeps test programs that run side by side apart; a folder left
    // over under the same id is cleared first.
    Servers() : folder_(fs::temp_directory_path() / ("kelmo-process-servers-" + std::to_string(getpid()))) {
        framework::testing::remove_tree(folder_);
        fs::create_directories(folder_);
        start_xvfb();
        start_bus();
    }
    ~Servers() {
        // The servers go before the folder, since it holds their logs and the bus's socket.
        bus_.reset();
        xvfb_.reset();
        framework::testing::remove_tree(folder_);
    }
    Servers(const Servers&) = delete;
    Servers& operator=(const Servers&) = delete;

    const std::string& display() const { return display_; }
    const std::string& bus() const { return bus_address_; }

private:
    // A display number of its own, not the lowest free one: a number that another test's server
    // has just let go of may still lose its socket to that server's shutdown. The server writes
    // its number once it accepts clients; one that cannot have it ends. Without -noreset it
    // would reset whenever its last client goes, dropping a program that connects meanwhile.
    void start_xvfb() {
        std::mt19937 random(static_cast<unsigned>(getpid()) ^ std::random_device{}());
        for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
            const std::string number = std::to_string(std::uniform_int_distribution(1000, 30000)(random));
            int fds[2];
            // Close-on-exec keeps these descriptors from leaking into other children. The server
            // gets the write end through pass_fd and finds it as descriptor 3, the number its
            // command line names.
            if (pipe2(fds, O_CLOEXEC) != 0) {
                throw std::runtime_error("pipe");
            }
            const fs::path log = folder_ / "xvfb.log";
            xvfb_ = std::make_unique<Server>(Command{
                .argv = {"Xvfb", ":" + number, "-displayfd", "3", "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
                         "-noreset"},
                .out = log,
                .err = log,
                .pass_fd = fds[1]});
            ::close(fds[1]);
            // For number 1234 the server writes "1234" and a newline, which first_line drops, so
            // the strings match. A server that ended without writing gives an empty string, and
            // the loop tries another number.
            const bool ours = first_line(fds[0]) == number;
            ::close(fds[0]);
            if (ours) {
                display_ = ":" + number;
            } else {
                xvfb_.reset();
            }
        }
        // Throwing here leaves the constructor unfinished, so ~Servers does not run and the log
        // named in the message stays on disk.
        if (display_.empty()) {
            throw std::runtime_error("Xvfb did not start; see " + (folder_ / "xvfb.log").string());
        }
    }

    // A bus of the test program's own: without one, each program would start a bus of its own
    // for the display, which nothing stops.
    void start_bus() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        const fs::path log = folder_ / "dbus.log";
        bus_ = std::make_unique<Server>(Command{
            .argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--address=unix:path=" + (folder_ / "bus").string(), "--print-address=3"},
            .out = log,
            .err = log,
            .pass_fd = fds[1]});
        ::close(fds[1]);
        // The printed address is kept instead of the requested one because the daemon adds its
        // guid to it.
        bus_address_ = first_line(fds[0]);
        ::close(fds[0]);
        if (bus_address_.empty()) {
            throw std::runtime_error("dbus-daemon did not start; see " + log.string());
        }
    }

    fs::path folder_;
    std::unique_ptr<Server> xvfb_;
    std::unique_ptr<Server> bus_;
    std::string display_;
    std::string bus_address_;
};

// The servers start at the first call and are destroyed when the test program exits. If the
// constructor throws, the next call tries again.
const Servers& servers() {
    static Servers servers;
    return servers;
}

// A minimal environment for the X tools: nothing else from the caller's environment reaches them.
// Calling display() here starts the servers if they are not up yet.
std::map<std::string, std::string> display_env() {
    return {{"DISPLAY", display()}, {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"}};
}

// Runs two tools one after the other, so the result is no single snapshot. A window that vanishes
// before xwininfo asks comes back with zero sizes and viewable false.
XWindow describe_window(const std::string& id) {
    XWindow window{.id = id};
    const std::string info = capture({"xwininfo", "-id", id}, display_env()).out;
    const auto number = [&info](const char* label) {
        // "Width: 1920" gives 1920, and the optional minus sign allows for windows placed left of
        // or above the screen. A label that is not found gives 0.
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
    return servers().display();
}

const std::string& session_bus() {
    return servers().bus();
}

Output capture(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    Command command{.argv = argv, .out = fds[1]};
    // An empty map leaves command.env unset instead of asking for an empty environment.
    if (!env.empty()) {
        command.env = env;
    }
    const pid_t pid = framework::testing::start_in_group(command);
    ::close(fds[1]);
    Output output;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    char buffer[4096];
    // Polling in steps of 100 ms lets the deadline be checked even while the helper prints
    // nothing. Otherwise the loop ends at end of file, once the last holder of the write end has
    // closed it. With a negative pid the body does not run and status keeps its -1.
    for (pollfd ready{.fd = fds[0], .events = POLLIN}; pid >= 0 && std::chrono::steady_clock::now() < deadline;) {
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        output.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (pid >= 0) {
        output.status = framework::testing::end_group(pid, 1s);
    }
    return output;
}

// Must be built while a test is running: current_test_info() is null outside one, and the suite
// and test names make the folder unique within the process.
Sandbox::Sandbox() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("kelmo-process-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    framework::testing::remove_tree(root_);
    for (const char* dir : {"home", "config", "data", "cache", "runtime", "prog"}) {
        fs::create_directories(root_ / dir);
    }
    // The XDG base directory specification wants the runtime folder open to its owner alone.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // A hard copy: the program finds config/ and logs/ beside its own resolved path.
    fs::copy_file(KELMO_BINARY, program());
    env = display_env();
    env["HOME"] = (root_ / "home").string();
    env["XDG_CONFIG_HOME"] = (root_ / "config").string();
    env["XDG_DATA_HOME"] = (root_ / "data").string();
    env["XDG_CACHE_HOME"] = (root_ / "cache").string();
    env["XDG_RUNTIME_DIR"] = (root_ / "runtime").string();
    // Keeps GTK from connecting to the accessibility bus.
    env["NO_AT_BRIDGE"] = "1";
    env["LANG"] = "C.UTF-8";
    env["DBUS_SESSION_BUS_ADDRESS"] = session_bus();
}

// Kept after a failure, to be looked at.
Sandbox::~Sandbox() {
    if (!::testing::Test::HasFailure()) {
        framework::testing::remove_tree(root_);
    }
}

// Standard error goes to a file in the sandbox whatever is chosen for standard output, because
// standard_error() and describe() read it back from there.
Program::Program(const Sandbox& sandbox, Stdout out, const std::vector<std::string>& args) : sandbox_(sandbox) {
    Command command{.argv = {sandbox.program().string()}, .env = sandbox.env, .err = sandbox.root() / "stderr.txt"};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    int pipe_fds[2] = {-1, -1};
    switch (out) {
    case Stdout::file:
        command.out = sandbox.root() / "stdout.txt";
        break;
    case Stdout::broken_pipe:
        // The read end is closed before the program starts, so its very first write to standard
        // output already meets a pipe without a reader.
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        ::close(pipe_fds[0]);
        command.out = pipe_fds[1];
        break;
    case Stdout::closed:
        command.out = Closed{};
        break;
    }
    // Taken before the spawn, so times measured from started() include the process creation
    // itself.
    started_ = std::chrono::steady_clock::now();
    pid_ = framework::testing::start_in_group(command);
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

// A child's exit status can be collected from the system only once, so the first one found is kept
// and later calls answer from status_.
bool Program::ended() {
    if (!status_) {
        status_ = framework::testing::exit_status(pid_);
    }
    return status_.has_value();
}

std::optional<int> Program::wait_exit(std::chrono::milliseconds wait) {
    wait_until([this] { return ended(); }, wait);
    return status_;
}

bool Program::wait_for(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
    bool held = false;
    // The condition is tried before ended(), so one that holds in the last round counts even if
    // the program has just exited. wait_until returns true for either reason, which is why held is
    // returned instead.
    wait_until([&] { return (held = condition()) || ended(); }, wait);
    return held;
}

bool Program::group_alive() const {
    return !stopped_ && framework::testing::group_alive(pid_);
}

void Program::stop() {
    // The flag makes a second call do nothing, as when the destructor follows an explicit stop();
    // by then the process id could belong to another process.
    if (!stopped_) {
        stopped_ = true;
        const int status = framework::testing::end_group(pid_);
        // A status that ended() has already collected wins over the one from ending the group.
        status_ = status_.value_or(status);
    }
}

std::vector<XWindow> Program::windows(bool only_viewable) const {
    std::vector<std::string> argv = {"xdotool", "search"};
    if (only_viewable) {
        argv.push_back("--onlyvisible");
    }
    // xdotool compares the process id that a window itself declares, so windows of helpers with
    // ids of their own are not listed.
    argv.insert(argv.end(), {"--pid", std::to_string(pid_)});
    std::istringstream ids(capture(argv, display_env()).out);
    std::vector<XWindow> out;
    for (std::string id; std::getline(ids, id);) {
        out.push_back(describe_window(id));
    }
    return out;
}

std::optional<XWindow> Program::viewable_window(int width, int height) const {
    return viewable_window([&](const XWindow& window) { return window.width == width && window.height == height; });
}

std::optional<XWindow> Program::viewable_window(const std::function<bool(const XWindow&)>& wanted) const {
    for (const XWindow& window : windows(true)) {
        // viewable is tested again because a window can be unmapped between the search and its
        // description.
        if (window.viewable && wanted(window)) {
            return window;
        }
    }
    return std::nullopt;
}

std::string Program::standard_error() const {
    return read_file(sandbox_.root() / "stderr.txt");
}

std::string Program::describe() {
    // ended() has to run first: it fills status_, which is dereferenced only when it returned
    // true.
    const std::string state = ended() ? "ended with status " + std::to_string(*status_) : "still running";
    return "the program is " + state + "; its standard error:\n" + standard_error();
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The condition is tried at least once, even with a zero wait. The deadline is looked at only
    // between tries, so a slow condition can make the call last longer than the wait.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

bool is_main(const XWindow& window) {
    // The width must match exactly, so a main window of any other width is not recognised.
    return window.name == "衡锦匣" && window.width == main_width;
}

std::optional<XWindow> wait_for_main(Program& program) {
    std::optional<XWindow> main;
    program.wait_for([&] { return (main = program.viewable_window(is_main)).has_value(); }, start_wait);
    return main;
}

std::string read_file(const fs::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::string sqlite(const fs::path& db, const std::string& sql) {
    std::string out = capture({"sqlite3", db.string(), sql}).out;
    // Only trailing newlines go; several result rows stay separated by theirs.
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
    // "minimum size: 1440 by 900" gives Size{1440, 900}.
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
        // In "[D T INFO kelmo] ok" the bracket is found at index 15: the 14 characters from index
        // 1 are the header, and the message "ok" starts at 17. The first "] " splits the line, so
        // a message may contain another. Lines without this shape, such as the further lines of a
        // long message, are dropped.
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
        // The "::" keeps "kelmo" from also taking a target such as "kelmolog".
        if (line.target == target || line.target.starts_with(std::string(target) + "::")) {
            out.push_back(line.message);
        }
    }
    return out;
}

}  // namespace kelmo::process_test
