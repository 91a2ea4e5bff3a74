#pragma once
// The installers' command lines, in the form the Windows program gives them. Plain values in,
// argument lists out; the installer start runs them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework::updater {

using Args = std::vector<std::string>;

// "basicUi", "quiet" or "passive"; any other mode gets the basic switches.
std::string msi_switch(std::string_view install_mode);
Args nsis_switches(std::string_view install_mode);

// The mode's switches, "/UPDATE", "/ARGS", the program's own arguments, then the extras.
Args nsis_args(std::string_view install_mode, const Args& program_args, const Args& extra);

// SYSTEMROOT's msiexec, or the bare name when the variable is not set.
std::string msiexec_file(const std::optional<std::string>& system_root);

// "/i", the quoted package path, the mode's switch, "/promptrestart", the extras,
// "AUTOLAUNCHAPP=True" and LAUNCHAPPARGS with the program's own arguments.
Args msiexec_args(std::string_view package_path, std::string_view install_mode, const Args& extra,
                  const Args& program_args);

// One program argument as LAUNCHAPPARGS carries it.
std::string escape_launch_arg(std::string_view arg);

// The elevated task for an executable file name; every ".exe" is removed from it.
std::string elevated_task_name(std::string_view exe_file_name);
Args schtasks_query_args(std::string_view task_name);
Args schtasks_run_args(std::string_view task_name);

// Where the elevated variant moves the package: next to folder, named like the executable.
std::string moved_package_path(std::string_view folder, std::string_view exe_file_name);

// The shell call's one parameter text: the arguments joined by single blanks, nothing quoted.
std::string parameter_text(const Args& args);

}  // namespace framework::updater
