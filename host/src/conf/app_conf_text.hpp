#pragma once
// The record as text: the settings file's form and the one-line debug form.

#include <string>

#include "conf/app_conf.hpp"

namespace kelmo::conf {

// Pretty JSON, two spaces of indent, members in declared order, no line break at the end.
std::string app_conf_to_text(const AppConf& conf);

// AppConf { auto_update: "silent", isinit: true, ... }
std::string fmt_app_conf(const AppConf& conf);

}  // namespace kelmo::conf
