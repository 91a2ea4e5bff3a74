#pragma once
// Runs the real program as a process on a virtual display, in a sandbox of its own: a
// temporary HOME, XDG folders and program folder holding a hard copy of the binary.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::process_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One Xvfb for the whole test program, on a display number it picks itself, and one session bus.
const std::string& display();
const std::string& session_bus();

struct Output {
    int status = -1;  // exit status, or -1 when the program could not run
    std::string out;
};

// Runs a helper program to its end and returns what it printed on standard output; one that
// has not ended within 30 seconds is stopped.
Output capture(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& root() const { return root_; }
    fs::path program() const { return root_ / "prog" / "kelmo"; }
    fs::path settings_dir() const { return root_ / "config" / "com.draventhal.kelmo"; }
    fs::path settings_file() const { return settings_dir() / "kelmo.conf.json"; }
    fs::path database() const { return settings_dir() / "kelmo.db"; }
    fs::path log_config() const { return root_ / "prog" / "config" / "kelmo_log.yaml"; }
    fs::path log_file() const { return root_ / "prog" / "logs" / "kelmo.log"; }

    // The environment the program starts with; tests may change or erase entries.
    std::map<std::string, std::string> env;

private:
    fs::path root_;
};

struct XWindow {
    std::string id;
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

// Where the program's standard output goes: a file in the sandbox, a pipe whose reader has
// gone, or nowhere (the descriptor closed).
enum class Stdout { file, broken_pipe, closed };

// The program runs in a process group of its own, with the helpers it starts; stop() and the
// destructor end the whole group.
class Program {
public:
    // args follow the program's path on its command line.
    explicit Program(const Sandbox& sandbox, Stdout out = Stdout::file, const std::vector<std::string>& args = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    std::chrono::steady_clock::time_point started() const { return started_; }

    // The exit status once the process has ended within the wait, else none.
    std::optional<int> wait_exit(std::chrono::milliseconds wait);
    // Polls until the condition holds; false when it did not within the wait or the program
    // ended first.
    bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds wait);
    // True while a process of its group lives (the program itself, its helpers, a successor).
    bool group_alive() const;
    void stop();

    // The program's top-level windows on the display (found by its process id).
    std::vector<XWindow> windows(bool only_viewable) const;
    std::optional<XWindow> viewable_window(int width, int height) const;
    std::optional<XWindow> viewable_window(const std::function<bool(const XWindow&)>& wanted) const;

    std::string standard_error() const;
    // Whether it runs or how it ended, then its standard error: what a failed wait shows.
    std::string describe();

private:
    bool ended();

    const Sandbox& sandbox_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point started_;
};

// Polls until the condition holds; false when the wait ran out.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds wait);

// How long a start may take on a loaded machine, and the main window's page size.
inline constexpr auto start_wait = 60s;
inline constexpr int main_width = 1920, main_height = 1080;

// The splash window carries the product name too; the main window is the wide one.
bool is_main(const XWindow& window);

// Waits for the main window to take over from the splash window.
std::optional<XWindow> wait_for_main(Program& program);

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& text);

// SQLite's own shell.
std::string sqlite(const fs::path& db, const std::string& sql);

// What xprop prints for one property of the window.
std::string x_property(const XWindow& window, const std::string& name);

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The minimum size from WM_NORMAL_HINTS; none when the window sets none.
std::optional<Size> minimum_size(const XWindow& window);

struct LogLine {
    std::string level;
    std::string target;
    std::string message;
};

// The log file's lines, in order.
std::vector<LogLine> log_lines(const fs::path& log_file);

// The messages of one target and those below it ("kelmo" takes "kelmo::conf").
std::vector<std::string> log_messages(const fs::path& log_file, std::string_view target);

}  // namespace kelmo::process_test
