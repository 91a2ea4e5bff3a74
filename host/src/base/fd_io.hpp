#pragma once
// Whole texts to and from a file descriptor.

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace kelmo::base {

// Goes on after interruptions and short writes. The bytes that went out: fewer than the text
// holds only when the system refused the rest, errno then saying why (ENOSPC where it took
// nothing and named no error).
std::size_t write_fully(int fd, std::string_view text);

// What append_fully does after a first write that did not take the whole text.
std::size_t append_rest(int fd, std::string_view text, ssize_t first);

// The same on a descriptor opened with O_APPEND, each write at the file's end whatever the
// descriptor's position, so that threads sharing it need no lock of their own: the system
// appends each write whole. On Linux, pwrite on such a descriptor appends whatever the offset
// and spares the descriptor's position and the lock guarding it; called as the bare system
// call, since the C library's pwrite also switches the thread's cancellation state around it.
// Inline, as the frames above a system call each cost a mispredicted return once it comes back.
inline std::size_t append_fully(int fd, std::string_view text) {
    const auto n = ::syscall(SYS_pwrite64, fd, text.data(), text.size(), 0);
    return n == static_cast<ssize_t>(text.size()) ? text.size() : append_rest(fd, text, n);
}

// Everything up to the end, going on after interruptions; errno's value when a read failed.
std::expected<std::string, int> read_fully(int fd);

}  // namespace kelmo::base
