// Any text as the user's log configuration: reading never crashes, a text that does not read
// says why, and reading is the same every time.
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "logging/config_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kelmo::fuzz::check;
    using namespace kelmo::logging;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto config = read_config(text);
    const auto again = read_config(text);
    check(config.has_value() == again.has_value(), "the same text reads once and fails once");
    if (!config) {
        check(!config.error().empty(), "a failure without a message");
        check(config.error() == again.error(), "the same text fails differently");
        return 0;
    }
    check(config->appenders.size() == again->appenders.size() && config->loggers.size() == again->loggers.size(),
          "the same text reads differently");
    return 0;
}
