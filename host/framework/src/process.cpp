#include <framework/process.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

extern char** environ;

namespace framework {
namespace {

Error system_error(int code) { return Error{std::generic_category().message(code)}; }

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &pipe);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

std::expected<pid_t, Error> spawn(const Program& program, FileActions& files) {
    std::vector<char*> argv;
    for (const auto& arg : program.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const SpawnAttributes attributes;
    const auto start = program.lookup == Lookup::search_path ? posix_spawnp : posix_spawn;
    pid_t pid = 0;
    if (const int rc = start(&pid, program.path.c_str(), files.get(), attributes.get(), argv.data(), environ); rc != 0) {
        return std::unexpected(system_error(rc));
    }
    return pid;
}

struct Pipe {
    int read = -1;
    int write = -1;

    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool open() const { return read >= 0; }
    void close_read() {
        if (read >= 0) ::close(std::exchange(read, -1));
    }
    void close_write() {
        if (write >= 0) ::close(std::exchange(write, -1));
    }
};

// Reads both pipes to their ends at once, so that a program that fills one never waits on us.
void drain(Pipe& out, Pipe& err, Collected& collected) {
    std::array<char, 64 * 1024> buffer;
    while (out.open() || err.open()) {
        std::array<pollfd, 2> fds{pollfd{out.read, POLLIN, 0}, pollfd{err.read, POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (auto [pipe, text, fd] : {std::tuple{&out, &collected.out, fds[0]}, std::tuple{&err, &collected.err, fds[1]}}) {
            if (fd.fd < 0 || fd.revents == 0) continue;
            const auto n = ::read(fd.fd, buffer.data(), buffer.size());
            if (n > 0) {
                text->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                pipe->close_read();
            }
        }
    }
}

}  // namespace

std::expected<pid_t, Error> start_program(const Program& program) {
    FileActions files;
    return spawn(program, files);
}

std::expected<Ended, Error> wait_for_program(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(system_error(errno));
        }
    }
    if (WIFEXITED(status)) {
        return Ended{WEXITSTATUS(status), std::nullopt};
    }
    return Ended{std::nullopt, WIFSIGNALED(status) ? std::optional(WTERMSIG(status)) : std::nullopt};
}

std::expected<Ended, Error> run_program(const Program& program) {
    auto pid = start_program(program);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    return wait_for_program(*pid);
}

std::expected<Collected, Error> run_collecting(const Program& program) {
    Pipe out;
    Pipe err;
    if (!out.open() || !err.open()) {
        return std::unexpected(system_error(errno));
    }
    FileActions files;
    posix_spawn_file_actions_addopen(files.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(files.get(), out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(files.get(), err.write, STDERR_FILENO);
    auto pid = spawn(program, files);
    out.close_write();
    err.close_write();
    if (!pid) {
        return std::unexpected(pid.error());
    }
    Collected collected;
    drain(out, err, collected);
    auto ended = wait_for_program(*pid);
    if (!ended) {
        return std::unexpected(ended.error());
    }
    collected.ended = *ended;
    return collected;
}

}  // namespace framework
