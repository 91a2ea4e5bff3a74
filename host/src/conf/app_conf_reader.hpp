#pragma once
// Reading the record from JSON text: strict JSON, an object of the nine keys (others skipped)
// or an array of the nine values, nothing but white space after it.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "conf/app_conf.hpp"

namespace kelmo::conf {

struct ParseError {
    std::string message;
    std::size_t line = 1;    // from 1
    std::size_t column = 0;  // bytes into the line, from 1; 0 before the first byte
};

// "missing field `debug` at line 3 column 1"
std::string short_form(const ParseError& error);

// Error("missing field `debug`", line: 3, column: 1)
std::string detailed_form(const ParseError& error);

std::expected<AppConf, ParseError> parse_app_conf(std::string_view text);

}  // namespace kelmo::conf
