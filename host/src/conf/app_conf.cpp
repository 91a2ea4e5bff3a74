#include "conf/app_conf.hpp"

#include "conf/app_conf_fields.hpp"
#include "conf/utf8.hpp"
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

// Simple lower-case mapping for the scripts with case that a settings value plausibly holds.
char32_t to_lower(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F) ||
        (c >= 0xFF21 && c <= 0xFF3A)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) {
        return c + 1;
    }
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) {
        return c + 1;
    }
    return c;
}

}  // namespace

std::string take_auto_update(AppConf&& conf) {
    const std::string text = std::move(conf.auto_update);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto cp = decode_utf8(text, at);
        if (!cp) {
            out += text[at++];
            continue;
        }
        append_utf8(out, to_lower(cp->value));
        at += cp->length;
    }
    return out;
}

}  // namespace kelmo::conf
