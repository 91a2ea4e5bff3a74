#include "ops/page_groups.hpp"

#include <framework/paths.hpp>

#include <sys/utsname.h>

#include <string>

#include "platform.hpp"

namespace framework::ops {

namespace {

utsname system_name() {
    utsname name{};
    uname(&name);
    return name;
}

// "zh_CN.UTF-8" becomes "zh-CN"; the C locale names no language.
nlohmann::ordered_json locale_tag() {
    auto language = platform::user_language();
    if (!language) return nullptr;
    std::string tag = *language;
    if (tag == "C" || tag == "POSIX") return nullptr;
    tag = tag.substr(0, tag.find_first_of(".@"));
    for (auto& c : tag)
        if (c == '_') c = '-';
    return tag;
}

}  // namespace

void register_os_ops(OpTable& table) {
    table.add("os", "platform", [](Call call) { call.responder.resolve("linux"); });
    table.add("os", "type", [](Call call) { call.responder.resolve("Linux"); });
    table.add("os", "version", [](Call call) { call.responder.resolve(system_name().release); });
    table.add("os", "arch", [](Call call) { call.responder.resolve(system_name().machine); });
    table.add("os", "tempdir", [](Call call) { call.responder.resolve(temp_dir().string()); });
    table.add("os", "hostname", [](Call call) { call.responder.resolve(platform::host_name()); });
    table.add("os", "locale", [](Call call) { call.responder.resolve(locale_tag()); });
}

}  // namespace framework::ops
