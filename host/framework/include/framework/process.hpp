#pragma once
// Starting programs: from an argument list, never through a shell. The started program begins
// with no signal blocked and with SIGPIPE at its default, whatever the starting thread blocks or
// the process ignores. Any thread.

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <framework/error.hpp>

namespace framework {

// A bare name is looked up on PATH, or the program is started from the path as given (relative
// to the working folder).
enum class Lookup { search_path, as_given };

struct Program {
    std::string path;
    std::vector<std::string> argv;  // what the program is given, its own name first
    Lookup lookup = Lookup::search_path;
};

// How a program ended: its exit code, or the signal that ended it.
struct Ended {
    std::optional<int> code;
    std::optional<int> signal;
};

struct Collected {
    Ended ended;
    std::string out;
    std::string err;
};

// Starts the program on this process's standard streams and does not wait for it. The error is
// the system's description.
std::expected<pid_t, Error> start_program(const Program& program);

// Waits until the started program ends.
std::expected<Ended, Error> wait_for_program(pid_t pid);

// Starts the program on this process's standard streams and waits until it ends.
std::expected<Ended, Error> run_program(const Program& program);

// Runs the program to its end with an empty standard input, collecting its standard output and
// error.
std::expected<Collected, Error> run_collecting(const Program& program);

}  // namespace framework
