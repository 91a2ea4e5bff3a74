#pragma once
// The host's user settings: a plain record of nine values, its defaults and its JSON value.

#include <string>

#include <nlohmann/json.hpp>

namespace kelmo::conf {

// Members in their declared order: the order of the written form, of the array form when
// reading, of the debug text and of the checks for missing keys.
struct AppConf {
    std::string auto_update;
    bool isinit = false;
    bool debug = false;
    std::string cad_program;
    std::string main_close;
    double main_width = 0.0;
    double main_height = 0.0;
    double min_width = 0.0;
    double min_height = 0.0;

    bool operator==(const AppConf&) const = default;
};

// The defaults; logs "conf_init" at every call.
AppConf default_app_conf();

// The nine members as one JSON object (what the pages receive).
nlohmann::ordered_json app_conf_to_value(const AppConf& conf);

// The update mode in lower case, for the menu's check marks.
std::string take_auto_update(AppConf&& conf);

}  // namespace kelmo::conf
