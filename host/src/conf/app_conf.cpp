#include "conf/app_conf.hpp"

#include <unicode/ucasemap.h>

#include "conf/app_conf_fields.hpp"
#include "logging/log.hpp"

namespace kelmo::conf {

AppConf default_app_conf() {
    log::info("kelmo::conf", "conf_init");
    return AppConf{
        .auto_update = "silent",
        .isinit = true,
        .debug = false,
        .cad_program = "",
        .main_close = "minimizable",
        .main_width = 1440.0,
        .main_height = 900.0,
        .min_width = 1440.0,
        .min_height = 900.0,
    };
}

nlohmann::ordered_json app_conf_to_value(const AppConf& conf) {
    auto value = nlohmann::ordered_json::object();
    for (const auto& field : app_conf_fields) {
        std::visit([&](auto pointer) { value[std::string(field.key)] = conf.*pointer; },
                   field.member);
    }
    return value;
}

namespace {

// The Unicode lower-case mapping, the same whatever the user's locale (a Turkish one would turn
// "SILENT" into "sılent"); bytes that are not UTF-8 stay as they are.
std::string lower_case(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &status);
    const auto size = static_cast<int32_t>(text.size());
    // The first call measures the result, the second writes it.
    const int32_t length = ucasemap_utf8ToLower(map, nullptr, 0, text.data(), size, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    ucasemap_utf8ToLower(map, out.data(), length, text.data(), size, &status);
    ucasemap_close(map);
    return U_SUCCESS(status) ? out : text;
}

}  // namespace

std::string take_auto_update(AppConf&& conf) {
    const std::string text = std::move(conf.auto_update);
    return lower_case(text);
}

}  // namespace kelmo::conf
