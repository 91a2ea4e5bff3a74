#pragma once
// Where the host keeps its settings and database: the per-user roaming folder joined with the
// application identifier of the embedded configuration.

#include <filesystem>

namespace kelmo::conf {

// Derived anew at every call from the embedded configuration text, so nothing is cached; the
// folder is not created here. A configuration that does not parse, or no roaming folder at
// all, stops the program: framework::Failure, which the failure hook reports.
std::filesystem::path app_config_dir_from_embedded_conf();

}  // namespace kelmo::conf
