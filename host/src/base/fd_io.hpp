#pragma once
// Whole texts to and from a file descriptor.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace kelmo::base {

// Goes on after interruptions and short writes. The bytes that went out: fewer than the text
// holds only when the system refused the rest, errno then saying why (ENOSPC where it took
// nothing and named no error).
std::size_t write_fully(int fd, std::string_view text);

// The same, each write at the file's end whatever the descriptor's position, so that threads
// sharing the descriptor need no lock of their own: the system appends each write whole.
std::size_t append_fully(int fd, std::string_view text);

// Everything up to the end, going on after interruptions; errno's value when a read failed.
std::expected<std::string, int> read_fully(int fd);

}  // namespace kelmo::base
