#pragma once
// The record's members in declared order, with their keys: one table that the reader, the
// writers and the debug text walk.

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "conf/app_conf.hpp"

namespace kelmo::conf {

using Member = std::variant<std::string AppConf::*, bool AppConf::*, double AppConf::*>;

struct Field {
    std::string_view key;
    Member member;
};

inline constexpr std::array<Field, 9> app_conf_fields{{
    {"auto_update", &AppConf::auto_update},
    {"isinit", &AppConf::isinit},
    {"debug", &AppConf::debug},
    {"cad_program", &AppConf::cad_program},
    {"main_close", &AppConf::main_close},
    {"main_width", &AppConf::main_width},
    {"main_height", &AppConf::main_height},
    {"min_width", &AppConf::min_width},
    {"min_height", &AppConf::min_height},
}};

}  // namespace kelmo::conf
