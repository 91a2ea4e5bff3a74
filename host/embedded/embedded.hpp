#pragma once
// What is compiled into the program: the application configuration's JSON text.

#include <string_view>

namespace kelmo::embedded {

std::string_view config_text();

}  // namespace kelmo::embedded
