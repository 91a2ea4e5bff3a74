/*
 * Turns errno values and the program's own data errors into one IoError type, then into text for
 * the logs. Whether os_code is set decides the layout in both forms: with a code the number is
 * shown, without one it is left out.
 */
#include "base/io_error.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/debug_text.hpp"

namespace kelmo::base {

namespace {

std::string_view kind_of(int code) {
    switch (code) {
        case ENOENT: return "NotFound";
        case EACCES:
        case EPERM: return "PermissionDenied";
        case EEXIST: return "AlreadyExists";
        case EISDIR: return "IsADirectory";
        case ENOTDIR: return "NotADirectory";
        case ENOTEMPTY: return "DirectoryNotEmpty";
        case EROFS: return "ReadOnlyFilesystem";
        case ENOSPC: return "StorageFull";
        case EDQUOT: return "FilesystemQuotaExceeded";
        case EFBIG: return "FileTooLarge";
        case ELOOP: return "FilesystemLoop";
        case ENAMETOOLONG: return "InvalidFilename";
        case EINVAL: return "InvalidInput";
        case EINTR: return "Interrupted";
        case EAGAIN: return "WouldBlock";
        case EBUSY: return "ResourceBusy";
        case ETXTBSY: return "ExecutableFileBusy";
        case EXDEV: return "CrossesDevices";
        case EMLINK: return "TooManyLinks";
        case ENOMEM: return "OutOfMemory";
        case ENOSYS: return "Unsupported";
        case ESTALE: return "StaleNetworkFileHandle";
        case ETIMEDOUT: return "TimedOut";
        // The code and the system's message still tell such errors apart.
        default: return "Uncategorized";
    }
}

}  // namespace

IoError io_error_from_errno(int code) {
    char buffer[256];
    // This variant returns the text's address, which need not be the buffer, so the result is used
    // and copied into the error before the buffer goes.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return IoError{code, std::string(kind_of(code)), text};
}

IoError invalid_data_error(std::string message) {
    return IoError{std::nullopt, "InvalidData", std::move(message)};
}

std::string detailed_form(const IoError& error) {
    // Quoting escapes line breaks and quotation marks, keeping the message on one line with a
    // clear end.
    const std::string quoted = debug_quoted(error.message);
    if (error.os_code) {
        return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", *error.os_code, error.kind,
                           quoted);
    }
    // Doubled braces print as single ones: kind InvalidData with message bad gives Error { kind:
    // InvalidData, message: "bad" }.
    return fmt::format("Error {{ kind: {}, message: {} }}", error.kind, quoted);
}

std::string message_form(const IoError& error) {
    if (error.os_code) {
        return fmt::format("{} (os error {})", error.message, *error.os_code);
    }
    return error.message;
}

}  // namespace kelmo::base
