#pragma once
// The error of a file operation, in the two forms that log lines show it in.

#include <optional>
#include <string>

namespace kelmo::base {

struct IoError {
    std::optional<int> os_code;  // errno, when the system reported the error
    std::string kind;            // NotFound, PermissionDenied, InvalidData, ...
    std::string message;
};

IoError io_error_from_errno(int code);
IoError invalid_data_error(std::string message);

// Os { code: 2, kind: NotFound, message: "No such file or directory" }
std::string detailed_form(const IoError& error);
// No such file or directory (os error 2)
std::string message_form(const IoError& error);

}  // namespace kelmo::base
