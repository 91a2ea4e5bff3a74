#pragma once
// The settings use the logging layer's strict UTF-8 decoding (no overlong forms, no surrogates,
// nothing above U+10FFFF) under their own names.

#include "logging/utf8.hpp"

namespace kelmo::conf {

using logging::append_utf8;
using logging::CodePoint;
using logging::decode_utf8;
using logging::is_valid_utf8;
using logging::to_utf8_lossy;

}  // namespace kelmo::conf
