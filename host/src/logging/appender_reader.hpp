#pragma once
// Reads one appender of a log configuration: its kind with that kind's fields, its encoder and
// its filters.

#include <string>

#include <yaml-cpp/yaml.h>

#include "logging/config.hpp"
#include "logging/yaml_fields.hpp"

namespace kelmo::logging {

// `where` is the appender's key path ("appenders.<name>").
yaml::Result<AppenderConfig> read_appender(const std::string& name, const YAML::Node& node,
                                           const std::string& where);

}  // namespace kelmo::logging
