#include "utils/settings_dir.hpp"

#include <fmt/format.h>

#include <framework/config.hpp>
#include <framework/failure.hpp>
#include <framework/paths.hpp>

#include "embedded.hpp"

namespace kelmo::utils {

std::filesystem::path app_config_dir_from_embedded_conf() {
    const auto config = framework::parse_config(embedded::config_text());
    if (!config) {
        framework::fail(fmt::format(
            "the framework's configuration file failed to parse: {}", config.error()));
    }
    const auto roaming = framework::roaming_data_dir();
    if (!roaming) {
        framework::fail(fmt::format("no folder for the settings: {}", roaming.error()));
    }
    return *roaming / config->identifier;
}

}  // namespace kelmo::utils
