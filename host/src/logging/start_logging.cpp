/*
 * Reads and parses the file, builds the setup and installs an Engine over it; both failure returns
 * come before set_backend, so the previous backend then stays.
 */
#include "logging/start_logging.hpp"

#include "logging/config_reader.hpp"
#include "logging/config_watcher.hpp"
#include "logging/engine.hpp"

namespace kelmo::logging {

std::expected<std::vector<std::string>, std::string> start_logging(const std::filesystem::path& file) {
    auto text = read_config_text(file);
    if (!text) {
        return std::unexpected(text.error());
    }
    auto config = read_config(*text);
    if (!config) {
        return std::unexpected(config.error());
    }
    auto built = build_setup(*config, {.program_start = true});
    auto engine = std::make_shared<Engine>(built.setup);
    log::set_backend(engine);
    // The text is moved away only here, after read_config has parsed it.
    watch_config(engine, file, config->refresh_rate, std::move(*text));
    return std::move(built.problems);
}

}  // namespace kelmo::logging
