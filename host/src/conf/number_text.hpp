#pragma once
// Shortest round-trip decimal renderings of a double, in the two layouts the settings use.

#include <string>

namespace kelmo::conf {

// JSON layout: whole numbers below 1e16 with ".0", plain decimals down to 1e-5, exponent form
// outside (1440.0, 0.00001, 1e16, 1.5e-7); a value that is not finite becomes null.
std::string json_number_text(double value);

// Debug layout: at least one digit after the point, exponent form from 1e16 up and below 1e-4
// (1440.0, 0.5, 1e16, 2.5e-5).
std::string debug_number_text(double value);

}  // namespace kelmo::conf
