#include "process_tree.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "../tests/process/argv.hpp"
#include "report.hpp"

extern char** environ;

namespace kelmo::bench {
namespace {

using kelmo::process_test::c_strings;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
};

// From /proc/<pid>/stat, whose name field may hold spaces and parentheses.
std::vector<ProcessEntry> all_processes() {
    std::vector<ProcessEntry> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = read_text(entry.path() / "stat");
        const auto close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        int group = 0;
        int session = 0;
        if (close != std::string::npos &&
            std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group, &session) == 4) {
            out.push_back({std::stoi(name), parent, session});
        }
    }
    return out;
}

// Every process below this one; with programs_only, those outside this one's session: the
// programs started in sessions of their own and what they started, not the bus and its services.
std::vector<pid_t> below_this(bool programs_only) {
    const auto processes = all_processes();
    const pid_t own_session = getsid(0);
    std::vector<pid_t> out;
    std::vector<pid_t> parents = {getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& process : processes) {
            if (process.parent == parent) {
                parents.push_back(process.pid);
                if (!programs_only || process.session != own_session) {
                    out.push_back(process.pid);
                }
            }
        }
    }
    return out;
}

void kill_and_reap(bool programs_only) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (auto pids = below_this(programs_only); !pids.empty() && std::chrono::steady_clock::now() < deadline;
         pids = below_this(programs_only)) {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
        }
        // Only this process's children are reaped here; the others become its children as their
        // parents end.
        for (pid_t pid : pids) {
            waitpid(pid, nullptr, WNOHANG);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A copy above the report descriptor: a dup2 onto itself would leave it closed at exec time.
int dup_above_report_fd(int fd) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, report_fd + 1);
    ::close(fd);
    return copy;
}

}  // namespace

void adopt_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

SessionBus::SessionBus() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Its services' activations are no concern of the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
    auto argv = c_strings(args);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char c = 0;
    while (rc == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
        address_ += c;
    }
    ::close(fds[0]);
    if (rc != 0 || address_.empty()) {
        throw std::runtime_error("dbus-daemon did not start");
    }
}

// The bus with the services it started, which left it for this process.
SessionBus::~SessionBus() { kill_and_reap(false); }

Sandbox::Sandbox() {
    std::string name = (fs::temp_directory_path() / "kelmo-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("no temporary folder");
    }
    root_ = name;
    for (const char* dir : {"prog", "home", "config", "data", "cache"}) {
        fs::create_directories(root_ / dir);
    }
}

Sandbox::~Sandbox() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

fs::path Sandbox::install(const fs::path& program) const {
    const fs::path copy = root_ / "prog" / program.filename();
    fs::copy_file(program, copy);
    return copy;
}

std::vector<std::string> Sandbox::env(const SessionBus& bus) const {
    std::vector<std::string> out = {"HOME=" + (root_ / "home").string(),
                                    "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                    "XDG_DATA_HOME=" + (root_ / "data").string(),
                                    "XDG_CACHE_HOME=" + (root_ / "cache").string(),
                                    "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                    "NO_AT_BRIDGE=1"};
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "LANG", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(keep)) {
            out.push_back(std::string(keep) + "=" + value);
        }
    }
    return out;
}

Started::Started(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& log, bool reports)
    : log_(log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int write_end = -1;
    if (reports) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        report_ = fds[0];
        write_end = dup_above_report_fd(fds[1]);
        posix_spawn_file_actions_adddup2(&actions, write_end, report_fd);
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    auto args = c_strings(argv);
    auto envp = c_strings(env);
    started_ns_ = monotonic_ns();
    const int rc = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (write_end >= 0) {
        ::close(write_end);
    }
    if (rc != 0) {
        reaped_ = true;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

Started::~Started() {
    end();
    if (report_ >= 0) {
        ::close(report_);
    }
}

std::expected<std::int64_t, std::string> Started::wait_report(std::string_view event, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (const auto space = line.rfind(' '); space != std::string::npos) {
                reports_.emplace(line.substr(0, space), std::stoll(line.substr(space + 1)) - started_ns_);
            }
        }
        if (const auto at = reports_.find(std::string(event)); at != reports_.end()) {
            return at->second;
        }
        pollfd ready{.fd = report_, .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, 100) == 1) {
            char buffer[256];
            const auto n = ::read(report_, buffer, sizeof buffer);
            if (n <= 0) {
                return std::unexpected(failure("the program closed its report before " + std::string(event)));
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        } else if (!running()) {
            return std::unexpected(failure("the program ended before " + std::string(event)));
        }
    }
    return std::unexpected(failure("no " + std::string(event) + " in time"));
}

bool Started::running() {
    if (!reaped_ && waitpid(pid_, nullptr, WNOHANG) == pid_) {
        reaped_ = true;
    }
    return !reaped_;
}

std::vector<ProcessMemory> Started::memory() const {
    std::vector<ProcessMemory> out;
    for (pid_t pid : below_this(true)) {
        const fs::path proc = fs::path("/proc") / std::to_string(pid);
        const std::string rollup = read_text(proc / "smaps_rollup");
        const auto kilobytes = [&rollup](std::string_view field) -> std::int64_t {
            const auto at = rollup.find("\n" + std::string(field) + ":");
            return at == std::string::npos ? -1 : std::atoll(rollup.c_str() + at + field.size() + 2) * 1024;
        };
        if (kilobytes("Pss") < 0) {
            continue;  // ended meanwhile
        }
        std::string name = read_text(proc / "comm");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        out.push_back({pid, name, kilobytes("Pss")});
    }
    return out;
}

std::optional<std::int64_t> Started::resident_once() const {
    std::unordered_set<std::uint64_t> frames;
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    bool frames_known = false;
    for (pid_t pid : below_this(true)) {
        const fs::path proc = fs::path("/proc") / std::to_string(pid);
        std::ifstream maps(proc / "maps");
        const int pagemap = ::open((proc / "pagemap").c_str(), O_RDONLY | O_CLOEXEC);
        if (pagemap < 0) {
            continue;
        }
        std::vector<std::uint64_t> entries(1);
        for (std::string line; std::getline(maps, line);) {
            std::uint64_t from = 0;
            std::uint64_t to = 0;
            char readable = '-';
            // Reservations that cannot be read hold no pages, however large they are.
            if (std::sscanf(line.c_str(), "%lx-%lx %c", &from, &to, &readable) != 3 || readable != 'r') {
                continue;
            }
            for (std::uint64_t at = from / page; at < to / page; at += entries.size()) {
                entries.resize(std::min<std::uint64_t>(to / page - at, 65536));
                const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
                if (::pread(pagemap, entries.data(), static_cast<std::size_t>(bytes),
                            static_cast<off_t>(at * sizeof(std::uint64_t))) != bytes) {
                    break;
                }
                for (const std::uint64_t entry : entries) {
                    const std::uint64_t frame = entry & ((std::uint64_t{1} << 55) - 1);
                    if ((entry >> 63) != 0) {  // present
                        frames.insert(frame);
                        frames_known = frames_known || frame != 0;
                    }
                }
            }
        }
        ::close(pagemap);
    }
    if (!frames_known) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(frames.size() * page);
}

void Started::end() {
    reaped_ = true;
    kill_and_reap(true);
}

std::string Started::failure(std::string_view what) const {
    std::string log = read_text(log_);
    if (log.size() > 2000) {
        log.erase(0, log.size() - 2000);
    }
    return std::string(what) + (log.empty() ? "" : "; its standard error ends:\n" + log);
}

}  // namespace kelmo::bench
