/*
 * Reads, writes and amends the settings file, with failures going to the log instead of the
 * caller. A change passes through update_app_conf: read the record from disk, lay the patch over
 * its JSON form, parse the result back into a record and write that. The public read, write and
 * update each hold the shared file mutex and call one another while holding it, so it has to be a
 * mutex its owner can lock again.
 */
#include "conf/settings_file.hpp"

#include <mutex>

#include "base/debug_text.hpp"
#include "base/file_helpers.hpp"
#include "base/untrusted_text.hpp"
#include "base/utf8.hpp"
#include "conf/app_conf_reader.hpp"
#include "conf/app_conf_text.hpp"
#include "conf/settings_dir.hpp"
#include "logging/log.hpp"

namespace kelmo::conf {

namespace {

constexpr std::string_view target = "kelmo::conf";

// Checks the encoding here so that text which is not UTF-8 fails as a read error, which leaves the
// file as it is, and not as a parse error, which overwrites it with the defaults.
std::expected<std::string, base::IoError> read_text(const std::filesystem::path& path) {
    auto bytes = base::read_file(path);
    if (bytes && !base::is_valid_utf8(*bytes)) {
        return std::unexpected(base::invalid_data_error("stream did not contain valid UTF-8"));
    }
    return bytes;
}

// Creates the file and the folders above it when nothing is at the path.
void create_if_missing(const std::filesystem::path& path) {
    if (!base::path_exists(path) && base::create_file(path)) {
        log::info(target, "conf_create");
    }
}

bool write_text(const std::filesystem::path& path, const AppConf& conf) {
    create_if_missing(path);
    const auto written = base::replace_file(path, app_conf_to_text(conf));
    if (!written) {
        log::error(target, "conf_write: {}", base::message_form(written.error()));
    }
    return written.has_value();
}

}  // namespace

std::filesystem::path app_conf_path() {
    return app_config_dir_from_embedded_conf() / "kelmo.conf.json";
}

AppConf read_app_conf() {
    const std::lock_guard lock(base::file_operations_mutex());
    const auto path = app_conf_path();
    log::debug(target, "conf_path={}", path.string());
    const auto text = read_text(path);
    if (!text) {
        log::error(target, "conf_str error: {}", base::detailed_form(text.error()));
        create_if_missing(path);
        log::error(target, "conf_read_error:{} {}", path.string(),
                   base::message_form(text.error()));
        return default_app_conf();
    }
    auto conf = parse_app_conf(*text);
    if (!conf) {
        log::error(target, "error parsing AppConf: config file{}, {}", base::debug_quoted(path.string()),
                   detailed_form(conf.error()));
        auto defaults = default_app_conf();
        write_app_conf(defaults);
        return defaults;
    }
    log::info(target, "working with AppConf: {}", base::loggable(fmt_app_conf(*conf)));
    return std::move(*conf);
}

void write_app_conf(const AppConf& conf) {
    const std::lock_guard lock(base::file_operations_mutex());
    const auto path = app_conf_path();
    if (!write_text(path, conf)) {
        write_text(path, default_app_conf());
    }
}

AppConf amend_app_conf(const AppConf& stored, const nlohmann::ordered_json& patch) {
    if (!patch.is_object()) {
        log::error(target, "conf_amend_patch: expected a JSON object, got {}", patch.type_name());
        return stored;
    }
    auto merged = app_conf_to_value(stored);
    // The merge is shallow: stored {"a":{"x":1,"y":2}} with the patch {"a":{"x":5}} ends with "a"
    // as {"x":5}, without "y".
    for (const auto& [key, value] : patch.items()) {
        merged[key] = value;
    }
    std::string text;
    // dump throws when a string holds invalid UTF-8; the stored record is then kept.
    try {
        text = merged.dump();
    } catch (const nlohmann::ordered_json::exception& e) {
        log::error(target, "conf_amend_str: {}", e.what());
        return stored;
    }
    auto amended = parse_app_conf(text);
    if (!amended) {
        log::error(target, "conf_amend_parse: {}", base::loggable(short_form(amended.error())));
        return stored;
    }
    return std::move(*amended);
}

void update_app_conf(const nlohmann::ordered_json& data) {
    // The replace handler keeps this log line from throwing on invalid UTF-8.
    log::debug("kelmo::conf::cmd", "{}",
               base::loggable(data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
    // Held over both the read and the write, so that no other update can slip in between and have
    // its change overwritten.
    const std::lock_guard lock(base::file_operations_mutex());
    write_app_conf(amend_app_conf(read_app_conf(), data));
}

}  // namespace kelmo::conf
