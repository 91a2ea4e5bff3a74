/*
 * Loads a log configuration in two steps: read_config_text fetches the file's text, and
 * read_config parses it as YAML and builds a Config. Both return the first error as text, so a
 * Config is handed out only when the whole document was accepted. Root and loggers refer to
 * appenders by name, and those names are checked once all sections are read. expand_env fills
 * environment variables into paths for the appender reader.
 */
#include "logging/config_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "logging/appender_reader.hpp"
#include "base/fd_io.hpp"
#include "logging/units.hpp"
#include "logging/yaml_fields.hpp"

namespace kelmo::logging {

using namespace yaml;

namespace {

// A bare number counts as seconds, so `30` is parsed as `30s`; any other text goes to
// parse_duration as it stands. Zero is refused along with unreadable text.
Result<std::chrono::nanoseconds> read_refresh_rate(const YAML::Node& n) {
    const auto text = n.IsScalar() ? n.Scalar() : std::string();
    std::optional<std::chrono::nanoseconds> rate;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        rate = parse_duration(text + "s");
    } else {
        rate = parse_duration(text);
    }
    if (!rate || rate->count() == 0) {
        return fail(fmt::format("invalid duration `{}` for `refresh_rate`", text));
    }
    return *rate;
}

// Compares exact names with the appenders already in `config`, so it must run after
// config.appenders is filled. An empty list passes.
Result<void> check_names(const std::vector<std::string>& names, const Config& config,
                         const std::string& where) {
    for (const auto& name : names) {
        auto known = false;
        for (const auto& a : config.appenders) {
            known = known || a.name == name;
        }
        if (!known) {
            return fail(fmt::format("unknown appender `{}` in `{}`", name, where));
        }
    }
    return {};
}

Result<Config> read_document(const YAML::Node& doc) {
    auto top = Mapping::of(doc, "");
    if (!top) {
        return fail(top.error());
    }
    Config config;
    if (auto rate = top->take("refresh_rate"); present(rate)) {
        auto value = read_refresh_rate(rate);
        if (!value) {
            return fail(value.error());
        }
        config.refresh_rate = *value;
    }
    auto appenders = Mapping::of(top->take("appenders"), "appenders");
    if (!appenders) {
        return fail(appenders.error());
    }
    for (const auto& [name, node] : appenders->all()) {
        auto appender = read_appender(name, node, appenders->path(name));
        if (!appender) {
            return fail(appender.error());
        }
        config.appenders.push_back(std::move(*appender));
    }
    auto root = Mapping::of(top->take("root"), "root");
    if (!root) {
        return fail(root.error());
    }
    // A root without a level keeps RootConfig's default of debug, whereas a logger without one is
    // left empty to follow its parent.
    if (auto level = root->take("level"); present(level)) {
        auto value = level_of(level, "root.level");
        if (!value) {
            return fail(value.error());
        }
        config.root.level = *value;
    }
    auto root_names = names_of(root->take("appenders"), "root.appenders");
    if (!root_names) {
        return fail(root_names.error());
    }
    config.root.appenders = *root_names;
    if (auto rest = root->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    auto loggers = Mapping::of(top->take("loggers"), "loggers");
    if (!loggers) {
        return fail(loggers.error());
    }
    for (const auto& [name, node] : loggers->all()) {
        auto m = Mapping::of(node, loggers->path(name));
        if (!m) {
            return fail(m.error());
        }
        LoggerConfig logger;
        logger.name = name;
        if (auto level = m->take("level"); present(level)) {
            auto value = level_of(level, m->path("level"));
            if (!value) {
                return fail(value.error());
            }
            logger.level = *value;
        }
        auto names = names_of(m->take("appenders"), m->path("appenders"));
        if (!names) {
            return fail(names.error());
        }
        logger.appenders = *names;
        auto additive = flag_of(*m, "additive", true);
        if (!additive) {
            return fail(additive.error());
        }
        logger.additive = *additive;
        if (auto rest = m->no_other_keys(); !rest) {
            return fail(rest.error());
        }
        config.loggers.push_back(std::move(logger));
    }
    if (auto rest = top->no_other_keys(); !rest) {
        return fail(rest.error());
    }
    if (auto ok = check_names(config.root.appenders, config, "root.appenders"); !ok) {
        return fail(ok.error());
    }
    for (const auto& logger : config.loggers) {
        if (auto ok = check_names(logger.appenders, config, "loggers." + logger.name + ".appenders");
            !ok) {
            return fail(ok.error());
        }
    }
    return config;
}

}  // namespace

std::expected<Config, std::string> read_config(std::string_view yaml) {
    YAML::Node doc;
    // YAML::Load reports bad syntax by throwing; it is turned into an error value here, like the
    // other failures.
    try {
        doc = YAML::Load(std::string(yaml));
    } catch (const YAML::Exception& e) {
        return fail(fmt::format("invalid YAML: {}", e.what()));
    }
    return read_document(doc);
}

std::expected<std::string, std::string> read_config_text(const std::filesystem::path& file) {
    const auto ext = file.extension().string();
    // The comparison is case-sensitive, so `log.YAML` is refused. A .json file goes through the
    // same YAML parser.
    if (ext != ".yaml" && ext != ".yml" && ext != ".json") {
        return fail(fmt::format("unsupported configuration file format `{}`", ext));
    }
    auto cannot_read = [&file](int error) {
        return fail(fmt::format("cannot read {}: {}", file.string(), std::strerror(error)));
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return cannot_read(errno);
    }
    struct stat st {};
    // Opening a directory read-only succeeds on Linux, so a directory is caught here and reported
    // as EISDIR before any read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return cannot_read(EISDIR);
    }
    // The descriptor is closed before the result is looked at, so success and failure both release
    // it.
    auto text = base::read_fully(fd);
    ::close(fd);
    if (!text) {
        return cannot_read(text.error());
    }
    return std::move(*text);
}

// Replaces each `$ENV{NAME}` by the variable's value. With HOME=/home/u, `$ENV{HOME}/a.log` has
// start 0 and end 9, so the name is the 4 characters from position 5 and the result is
// `/home/u/a.log`. A variable that is not set, or an empty name, leaves the reference as written;
// one that is set but empty leaves nothing.
std::string expand_env(std::string_view text) {
    std::string out;
    constexpr std::string_view open = "$ENV{";
    while (true) {
        const auto start = text.find(open);
        // With no opening, `end` becomes npos too, so the one test below covers both that and a
        // missing closing brace; the rest is then copied as is.
        const auto end = start == std::string_view::npos ? start : text.find('}', start);
        if (end == std::string_view::npos) {
            out += text;
            return out;
        }
        out += text.substr(0, start);
        const std::string name(text.substr(start + open.size(), end - start - open.size()));
        if (const char* value = name.empty() ? nullptr : std::getenv(name.c_str())) {
            out += value;
        } else {
            out += text.substr(start, end - start + 1);
        }
        // Moves past the closing brace, so an inserted value is not itself searched for
        // references.
        text.remove_prefix(end + 1);
    }
}

}  // namespace kelmo::logging
