#include "conf/number_text.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

namespace kelmo::conf {

namespace {

// value = 0.digits × 10^point; digits has no leading or trailing zeros.
struct Decimal {
    std::string digits;
    int point = 0;
};

// fmt's plain "{}" gives the shortest digits that read back exactly, either as "1440",
// "0.00125" or "1.5e-07"; only the digits and the point's place are taken from it.
Decimal shortest_decimal(double magnitude) {
    const std::string text = fmt::format("{}", magnitude);
    std::string_view mantissa = text;
    int exponent = 0;
    if (const auto e = text.find('e'); e != std::string::npos) {
        mantissa = std::string_view(text).substr(0, e);
        exponent = std::atoi(text.c_str() + e + 1);
    }
    Decimal d;
    const auto dot = mantissa.find('.');
    const auto whole = mantissa.substr(0, dot);
    d.digits.assign(whole);
    if (dot != std::string_view::npos) {
        d.digits.append(mantissa.substr(dot + 1));
    }
    d.point = static_cast<int>(whole.size()) + exponent;
    const auto first = d.digits.find_first_not_of('0');
    d.point -= static_cast<int>(first);
    d.digits.erase(0, first);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

std::string plain(const Decimal& d) {
    const int n = static_cast<int>(d.digits.size());
    if (d.point >= n) {
        return d.digits + std::string(static_cast<std::size_t>(d.point - n), '0') + ".0";
    }
    if (d.point > 0) {
        return d.digits.substr(0, static_cast<std::size_t>(d.point)) + "." +
               d.digits.substr(static_cast<std::size_t>(d.point));
    }
    return "0." + std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
}

std::string exponential(const Decimal& d) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    return fmt::format("{}e{}", out, d.point - 1);
}

std::string render(double value, bool use_plain_for(const Decimal&)) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0) {
        return sign + "0.0";
    }
    const Decimal d = shortest_decimal(std::fabs(value));
    return sign + (use_plain_for(d) ? plain(d) : exponential(d));
}

}  // namespace

std::string json_number_text(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    // 10^(point-1) <= |value| < 10^point, so plain means 1e-5 <= |value| < 1e16
    return render(value, [](const Decimal& d) { return d.point > -5 && d.point <= 16; });
}

std::string debug_number_text(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // plain means 1e-4 <= |value| < 1e16
    return render(value, [](const Decimal& d) { return d.point > -4 && d.point <= 16; });
}

}  // namespace kelmo::conf
