#include "updater/installer_args.hpp"

#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace framework::updater {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

void append(Args& to, const Args& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

std::string msi_switch(std::string_view install_mode) {
    if (install_mode == "quiet") {
        return "/quiet";
    }
    if (install_mode == "passive") {
        return "/passive";
    }
    return "/qb+";
}

Args nsis_switches(std::string_view install_mode) {
    if (install_mode == "quiet") {
        return {"/S", "/R", "/NS"};
    }
    if (install_mode == "passive") {
        return {"/P", "/R", "/NS"};
    }
    return {};
}

Args nsis_args(std::string_view install_mode, const Args& program_args, const Args& extra) {
    Args args = nsis_switches(install_mode);
    append(args, {"/UPDATE", "/ARGS"});
    append(args, program_args);
    append(args, extra);
    return args;
}

std::string msiexec_file(const std::optional<std::string>& system_root) {
    return system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
}

std::string escape_launch_arg(std::string_view arg) {
    if (arg.empty()) {
        return R"("""")";
    }
    if (arg.find_first_of(" \"") == std::string_view::npos) {
        return std::string(arg);
    }
    std::string escaped(arg);
    replace_all(escaped, "\"", R"("""")");
    if (escaped.starts_with('-')) {
        if (const auto equals = escaped.find('='); equals != std::string::npos) {
            return fmt::format(R"({}=""{}"")", escaped.substr(0, equals), escaped.substr(equals + 1));
        }
    }
    return fmt::format(R"(""{}"")", escaped);
}

Args msiexec_args(std::string_view package_path, std::string_view install_mode, const Args& extra,
                  const Args& program_args) {
    Args args = {"/i", fmt::format("\"{}\"", package_path), msi_switch(install_mode), "/promptrestart"};
    append(args, extra);
    std::vector<std::string> escaped;
    for (const auto& arg : program_args) {
        escaped.push_back(escape_launch_arg(arg));
    }
    append(args, {"AUTOLAUNCHAPP=True", fmt::format("LAUNCHAPPARGS=\"{}\"", fmt::join(escaped, " "))});
    return args;
}

std::string elevated_task_name(std::string_view exe_file_name) {
    std::string name(exe_file_name);
    replace_all(name, ".exe", "");
    return fmt::format("Update {} - Skip UAC", name);
}

Args schtasks_query_args(std::string_view task_name) { return {"/QUERY", "/TN", std::string(task_name)}; }

Args schtasks_run_args(std::string_view task_name) { return {"/RUN", "/TN", std::string(task_name)}; }

std::string moved_package_path(std::string_view folder, std::string_view exe_file_name) {
    return std::filesystem::path(folder).replace_filename(exe_file_name).replace_extension("msi").string();
}

std::string parameter_text(const Args& args) { return fmt::format("{}", fmt::join(args, " ")); }

}  // namespace framework::updater
