#include "conf/app_conf_text.hpp"

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "conf/app_conf_fields.hpp"
#include "conf/number_text.hpp"
#include "conf/text_escape.hpp"

namespace kelmo::conf {

namespace {

template <typename Quote, typename Number>
std::string member_text(const AppConf& conf, const Member& member, Quote quote, Number number) {
    return std::visit(
        [&](auto pointer) -> std::string {
            const auto& value = conf.*pointer;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return quote(value);
            } else if constexpr (std::is_same_v<T, bool>) {
                return value ? "true" : "false";
            } else {
                return number(value);
            }
        },
        member);
}

}  // namespace

std::string app_conf_to_text(const AppConf& conf) {
    std::string out = "{\n";
    for (std::size_t i = 0; i < app_conf_fields.size(); ++i) {
        const auto& field = app_conf_fields[i];
        out += fmt::format("  {}: {}{}\n", json_quoted(field.key),
                           member_text(conf, field.member, json_quoted, json_number_text),
                           i + 1 < app_conf_fields.size() ? "," : "");
    }
    out += '}';
    return out;
}

std::string fmt_app_conf(const AppConf& conf) {
    std::string out = "AppConf {";
    for (std::size_t i = 0; i < app_conf_fields.size(); ++i) {
        const auto& field = app_conf_fields[i];
        out += fmt::format("{} {}: {}", i == 0 ? "" : ",", field.key,
                           member_text(conf, field.member, base::debug_quoted, debug_number_text));
    }
    out += " }";
    return out;
}

}  // namespace kelmo::conf
