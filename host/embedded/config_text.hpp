#pragma once
// The application configuration's JSON text, compiled into the program with the service
// addresses filled in.

#include <string_view>

namespace kelmo::embedded {

std::string_view config_text();

}  // namespace kelmo::embedded
