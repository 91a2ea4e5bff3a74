#pragma once
// Starting the package's installer without a shell; once it has started the process ends with 0.

#include <optional>

#include <framework/error.hpp>
#include <string>

#include "updater/installer_args.hpp"
#include "updater/package.hpp"

namespace framework::updater {

struct StartSettings {
    std::string install_mode;
    Args extra;         // the configuration's extra installer arguments
    Args program_args;  // the program's own arguments, without its path
    std::optional<std::string> exe_file_name;
    std::optional<std::string> system_root;
};

// The running program's side of the settings: its arguments, its file name and SYSTEMROOT.
StartSettings own_start_settings(std::string install_mode, Args extra);

// Returns only when the installer could not be started, with the failure.
Error start_installer(const Package& package, bool with_elevated_task, const StartSettings& settings);

// The program that a Windows command names, as this system runs it: "...\System32\msiexec.exe"
// and "msiexec.exe" are both the "msiexec" found on PATH.
std::string local_program(std::string_view windows_file);

}  // namespace framework::updater
