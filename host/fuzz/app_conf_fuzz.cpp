// Any input: reading never crashes, and every record that reads is written back to a text that
// reads as the same record and is written again byte for byte the same.
#include <cstdint>
#include <string_view>

#include "conf/app_conf.hpp"
#include "conf/app_conf_reader.hpp"
#include "conf/app_conf_text.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kelmo::fuzz::check;
    using namespace kelmo::conf;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto conf = parse_app_conf(text);
    if (!conf) {
        const auto& e = conf.error();
        check(!e.message.empty() && e.line >= 1, "a failure without message or line",
              detailed_form(e));
        return 0;
    }
    const auto written = app_conf_to_text(*conf);
    const auto again = parse_app_conf(written);
    check(again.has_value(), "the written record does not read", written);
    check(*again == *conf, "the written record reads differently", written);
    check(app_conf_to_text(*again) == written, "the record writes differently the second time",
          written);
    check(!fmt_app_conf(*conf).empty(), "no debug text", written);
    auto copy = *conf;
    take_auto_update(std::move(copy));
    return 0;
}
