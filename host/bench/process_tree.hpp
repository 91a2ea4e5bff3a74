#pragma once
// The driver's side of a measured start: one session bus for the whole run, a fresh home for
// every start, each program in a session of its own, and its whole process tree ended and
// reaped before the next start (WebKit's and Chromium's helpers outlive their main process).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"

namespace kelmo::bench {

namespace fs = std::filesystem;

// A dbus-daemon for every program of the run, so that no start launches a bus of its own. It
// and the services it started, which stay in its process group, end with it.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }
    pid_t group() const { return server_->pid(); }

private:
    std::optional<framework::testing::Server> server_;
    std::string address_;
};

// A temporary program folder, home and XDG folders: every start is a first start.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& root() const { return root_; }
    // A copy of program in the program folder, where the host looks for its config and logs.
    fs::path install(const fs::path& program) const;
    std::map<std::string, std::string> env(const SessionBus& bus) const;

private:
    fs::path root_;
};

struct ProcessMemory {
    pid_t pid = 0;
    std::string name;
    std::int64_t pss_bytes = 0;  // its shares of the pages shared with any process of the machine
};

// A program started in a process group of its own, standard error into log; with a report pipe on
// descriptor 3 when reports is set. Its tree is every process below this one but the bus's group,
// helpers that left the program's group included (Chromium's crash handler does): this process
// adopts the orphans of its children, and runs one program at a time.
class Started {
public:
    Started(const SessionBus& bus, std::vector<std::string> argv, std::map<std::string, std::string> env,
            const fs::path& log, bool reports);
    ~Started();
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Nanoseconds from just before the start to the program's report of event.
    std::expected<std::int64_t, std::string> wait_report(std::string_view event, std::chrono::seconds limit);
    // Every report read so far, in nanoseconds from the start.
    const std::map<std::string, std::int64_t>& reports() const { return reports_; }
    // False once the main process has ended.
    bool running() const;
    // The memory of each process of the tree.
    std::vector<ProcessMemory> memory() const;
    // The tree's resident pages, each counted once however many of its processes map it: what
    // it holds alone, whatever else runs on the machine. None where page frames cannot be read
    // (they can as root).
    std::optional<std::int64_t> resident_once() const;
    // Kills the whole tree and reaps it.
    void end();

private:
    std::string failure(std::string_view what) const;

    pid_t bus_group_;
    fs::path log_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int report_ = -1;
    std::string pending_;
    std::map<std::string, std::int64_t> reports_;
    std::int64_t started_ns_ = 0;
};

}  // namespace kelmo::bench
