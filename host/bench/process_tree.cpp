/*
 * Starts a benchmarked program on a private session bus and in a throwaway home, times the events
 * it reports, measures the memory of its process tree and kills that tree. The bus comes up first,
 * a sandbox builds the environment around its address, and the started program remembers the bus's
 * process group. Each later look at the tree scans the processes afresh from this one down and
 * leaves that group out, so the bus survives from one program to the next. Times are differences
 * on the monotonic clock, which both processes share.
 */
#include "process_tree.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "child_process.hpp"
#include "report.hpp"

namespace kelmo::bench {
namespace {

using framework::testing::child_detail::ProcessState;

// A file that cannot be opened gives an empty string, which memory() relies on for processes that
// have just ended.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every process below this one but those of the group left out (-1: none), ended ones too.
std::vector<ProcessState> below_this(pid_t left_out) {
    std::vector<ProcessState> processes;
    framework::testing::child_detail::any_process([&processes](const ProcessState& p) {
        processes.push_back(p);
        return false;
    });
    // Walks one snapshot from parent to child. A process of the left-out group is not listed, but
    // its children are still visited: with group 200 left out, a child of process 200 that moved
    // to group 210 is listed.
    std::vector<ProcessState> out;
    std::vector<pid_t> parents = {getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& process : processes) {
            if (process.parent == parent) {
                parents.push_back(process.pid);
                if (process.group != left_out) {
                    out.push_back(process);
                }
            }
        }
    }
    return out;
}

void kill_and_reap(pid_t left_out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Scans again on each pass, because children can appear between scan and kill, and a killed
    // process stays listed until it is reaped. An empty scan therefore means that the tree is
    // gone, zombies included. After 60 seconds it returns whatever is left.
    for (auto processes = below_this(left_out); !processes.empty() && std::chrono::steady_clock::now() < deadline;
         processes = below_this(left_out)) {
        for (const auto& process : processes) {
            kill(process.pid, SIGKILL);
        }
        // Only this process's children are reaped here; the others become its children as their
        // parents end.
        for (const auto& process : processes) {
            waitpid(process.pid, nullptr, WNOHANG);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

SessionBus::SessionBus() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // Its services' activations are no concern of the figures: its standard error goes nowhere.
    server_.emplace(framework::testing::Command{
        .argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"}, .pass_fd = fds[1]});
    ::close(fds[1]);
    char c = 0;
    // Stops at the newline, since the daemon keeps its end of the pipe open while it runs. Our own
    // write end is closed by now, so a daemon that dies early gives end of file here instead of a
    // read that blocks forever.
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
        address_ += c;
    }
    ::close(fds[0]);
    if (address_.empty()) {
        throw std::runtime_error("dbus-daemon gave no address");
    }
}

// The bus's group holds the services it started; whatever else is still below this one goes too.
SessionBus::~SessionBus() {
    server_.reset();
    // -1 leaves no group out, so this would also kill a program still being measured: the bus has
    // to outlive every Started that uses it.
    kill_and_reap(-1);
}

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

Sandbox::~Sandbox() { framework::testing::remove_tree(root_); }

fs::path Sandbox::install(const fs::path& program) const {
    const fs::path copy = root_ / "prog" / program.filename();
    // Throws if the copy already exists, so a sandbox takes each file name once.
    fs::copy_file(program, copy);
    return copy;
}

std::map<std::string, std::string> Sandbox::env(const SessionBus& bus) const {
    std::map<std::string, std::string> out = {{"HOME", (root_ / "home").string()},
                                              {"XDG_CONFIG_HOME", (root_ / "config").string()},
                                              {"XDG_DATA_HOME", (root_ / "data").string()},
                                              {"XDG_CACHE_HOME", (root_ / "cache").string()},
                                              {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                              {"NO_AT_BRIDGE", "1"}};
    // Variables unset here are left out rather than passed on empty.
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "LANG", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(keep)) {
            out.emplace(keep, value);
        }
    }
    return out;
}

Started::Started(const SessionBus& bus, std::vector<std::string> argv, std::map<std::string, std::string> env,
                 const fs::path& log, bool reports)
    : bus_group_(bus.group()), log_(log) {
    int write_end = -1;
    if (reports) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        report_ = fds[0];
        write_end = fds[1];
    }
    const framework::testing::Command command{.argv = argv, .env = std::move(env), .err = log, .pass_fd = write_end};
    // Read before the start, so that the reported times include creating the process.
    started_ns_ = monotonic_ns();
    pid_ = framework::testing::start_in_group(command);
    // With our copy closed, the pipe reaches end of file once the program's side is closed, which
    // wait_report() takes as a failure.
    if (write_end >= 0) {
        ::close(write_end);
    }
    if (pid_ < 0) {
        throw std::runtime_error("cannot start " + argv.at(0));
    }
}

Started::~Started() {
    end();
    if (report_ >= 0) {
        ::close(report_);
    }
}

// Reports that arrive ahead of the awaited one are kept, so a later wait for them returns at once.
// A line is split at its last space: "loaded 5000002000" from a start at 5000000000 is stored as
// 2000. An incomplete line stays in pending_ until the rest arrives.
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
        // Waits at most 100 ms, so that the deadline and the program's end are noticed without a
        // report. The end is checked only when nothing is readable, so that reports written just
        // before an exit still count.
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

// ended_ comes first: after end() the pid may have been reaped and given to another process.
bool Started::running() const { return !ended_ && !framework::testing::exit_status(pid_); }

std::vector<ProcessMemory> Started::memory() const {
    std::vector<ProcessMemory> out;
    for (const auto& [pid, state, parent, group] : below_this(bus_group_)) {
        const fs::path proc = fs::path("/proc") / std::to_string(pid);
        const std::string rollup = read_text(proc / "smaps_rollup");
        const auto kilobytes = [&rollup](std::string_view field) -> std::int64_t {
            // The newline before and the colon after the name keep Pss from matching longer names
            // such as Pss_Anon. The 2 skips these two characters, and "Pss: 2048 kB" becomes
            // 2097152 bytes.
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

// Collects the physical frame numbers of all processes in one set, so a frame mapped by five of
// them counts once.
std::optional<std::int64_t> Started::resident_once() const {
    std::unordered_set<std::uint64_t> frames;
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    bool frames_known = false;
    for (const auto& process : below_this(bus_group_)) {
        const fs::path proc = fs::path("/proc") / std::to_string(process.pid);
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
            // The pagemap holds one 64-bit entry for each virtual page, indexed by page number.
            // With 4096-byte pages, the mapping 1000-3000 (hex) covers pages 1 and 2, so 16 bytes
            // are read at offset 8. Large mappings go in pieces of 65536 entries; a short read
            // gives up the rest of the mapping.
            for (std::uint64_t at = from / page; at < to / page; at += entries.size()) {
                entries.resize(std::min<std::uint64_t>(to / page - at, 65536));
                const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
                if (::pread(pagemap, entries.data(), static_cast<std::size_t>(bytes),
                            static_cast<off_t>(at * sizeof(std::uint64_t))) != bytes) {
                    break;
                }
                for (const std::uint64_t entry : entries) {
                    // The low 55 bits are the frame number only while bit 63 marks the page
                    // present; for a swapped page they describe its place in swap, so those
                    // entries are not counted.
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
    // Without the privilege to see frame numbers the kernel reports them as 0. The set would then
    // hold a single frame, so no figure is given.
    if (!frames_known) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(frames.size() * page);
}

// Can be called again, as the destructor does: the second scan finds nothing left to kill.
void Started::end() {
    ended_ = true;
    kill_and_reap(bus_group_);
}

std::string Started::failure(std::string_view what) const {
    std::string log = read_text(log_);
    // Keeps the last 2000 bytes, where the cause of a failure usually stands.
    if (log.size() > 2000) {
        log.erase(0, log.size() - 2000);
    }
    return std::string(what) + (log.empty() ? "" : "; its standard error ends:\n" + log);
}

}  // namespace kelmo::bench
