#pragma once
// Writing a whole text to a file descriptor.

#include <cstddef>
#include <string_view>

namespace kelmo::logging {

// Goes on after interruptions and short writes. The bytes that went out: fewer than the text
// holds only when the system refused the rest, errno then saying why (ENOSPC where it took
// nothing and named no error).
std::size_t write_fully(int fd, std::string_view text);

}  // namespace kelmo::logging
