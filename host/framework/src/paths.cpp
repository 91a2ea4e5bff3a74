#include <framework/paths.hpp>

#include <cstdlib>
#include <optional>

namespace framework {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> env_dir(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path p(value);
    if (!p.is_absolute()) {
        return std::nullopt;
    }
    return p;
}

std::expected<std::filesystem::path, Error> xdg_dir(const char* variable, const char* below_home) {
    if (auto dir = env_dir(variable)) {
        return *dir;
    }
    if (auto home = env_dir("HOME")) {
        return *home / below_home;
    }
    return std::unexpected(Error{fmt::format("neither {} nor HOME is set", variable)});
}

}  // namespace

std::expected<std::filesystem::path, Error> roaming_data_dir() {
    return xdg_dir("XDG_CONFIG_HOME", ".config");
}

std::expected<std::filesystem::path, Error> local_data_dir() {
    return xdg_dir("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path temp_dir() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : dir;
}

std::expected<std::filesystem::path, Error> home_dir() {
    if (auto home = env_dir("HOME")) {
        return *home;
    }
    return std::unexpected(Error{"HOME is not set"});
}

}  // namespace framework
