#pragma once
// The log configuration written beside the executable when none is there yet.

#include <string>
#include <string_view>

namespace kelmo::logging {

// "{root_path}" is the executable's folder with slashes, "{pkg_name}" the package name; the
// "{}" of the roller's pattern is the archive index and stays as it is.
inline constexpr std::string_view LOG_CONFIG_TEMPLATE =
    "refresh_rate: 60 seconds\n"
    "appenders:\n"
    "  stdout:\n"
    "    kind: console\n"
    "    encoder:\n"
    "      pattern: \"[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}\"\n"
    "  rollingfile:\n"
    "    kind: rolling_file\n"
    "    path: {root_path}/logs/{pkg_name}.log\n"
    "    encoder:\n"
    "      pattern: \"[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}\"\n"
    "    policy:\n"
    "      trigger:\n"
    "        kind: size\n"
    "        limit: 10mb\n"
    "      roller:\n"
    "        kind: fixed_window\n"
    "        pattern: \"{root_path}/logs/{pkg_name}-{}.log\"\n"
    "        count: 5\n"
    "        base: 1\n"
    "\n"
    "root:\n"
    "  level: debug\n"
    "  appenders:\n"
    "    - stdout\n"
    "    - rollingfile\n"
    "loggers:\n"
    "  libsoup:\n"
    "    level: info\n"
    "  sqlite:\n"
    "    level: warn\n"
    "  Gdk:\n"
    "    level: error\n"
    "  app::backend::db:\n"
    "    level: warn\n"
    "  app::requests:\n"
    "    level: warn\n"
    "  {pkg_name}:\n"
    "    level: warn\n";

inline constexpr std::string_view package_name = "kelmo";

// The template with every placeholder filled, and the extra line feed that ends the file.
std::string config_file_content(std::string_view root_path);

}  // namespace kelmo::logging
