#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

#include <framework/paths.hpp>

#include <filesystem>
#include <vector>

namespace framework::ops {

namespace {

namespace fs = std::filesystem;

// A normal form without the trailing separator that lexically_normal leaves on folders.
std::string tidy(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text.empty() ? "." : text;
}

void answer_path(Call& call, const std::expected<fs::path, Error>& path) {
    if (path) call.responder.resolve(path->string());
    else call.responder.reject(path.error().message);
}

void add_folder(OpTable& table, std::string op, std::expected<fs::path, Error> (*folder)(const AppHandle&)) {
    table.add("path", std::move(op), [folder](Call call) { answer_path(call, folder(call.app)); });
}

std::expected<fs::path, Error> app_data(const AppHandle& app) {
    auto base = local_data_dir();
    if (!base) return base;
    return *base / app.config().identifier;
}

}  // namespace

void register_path_ops(OpTable& table) {
    add_folder(table, "app_config_dir", [](const AppHandle& app) { return app.app_config_dir(); });
    add_folder(table, "app_data_dir", app_data);
    add_folder(table, "app_local_data_dir", [](const AppHandle& app) { return app.app_local_data_dir(); });
    add_folder(table, "temp_dir", [](const AppHandle&) { return std::expected<fs::path, Error>(temp_dir()); });
    add_folder(table, "home_dir", [](const AppHandle&) { return home_dir(); });

    // Later absolute paths replace what came before; a relative start is the working folder.
    table.add("path", "resolve", [](Call call) {
        ArgReader args(call.args);
        auto paths = args.required<std::vector<std::string>>("paths");
        if (args.refused(call.responder)) return;
        std::error_code ec;
        fs::path result = fs::current_path(ec);
        for (const auto& p : *paths) result /= p;
        call.responder.resolve(tidy(result));
    });
    table.add("path", "join", [](Call call) {
        ArgReader args(call.args);
        auto paths = args.required<std::vector<std::string>>("paths");
        if (args.refused(call.responder)) return;
        fs::path result;
        for (const auto& p : *paths) result /= p;
        call.responder.resolve(tidy(result));
    });
    table.add("path", "basename", [](Call call) {
        ArgReader args(call.args);
        auto path = args.required<std::string>("path");
        auto ext = args.optional<std::string>("ext");
        if (args.refused(call.responder)) return;
        std::string name = fs::path(tidy(*path)).filename().string();
        if (ext && name.size() > ext->size() && name.ends_with(*ext)) name.resize(name.size() - ext->size());
        call.responder.resolve(name);
    });
    table.add("path", "dirname", [](Call call) {
        ArgReader args(call.args);
        auto path = args.required<std::string>("path");
        if (args.refused(call.responder)) return;
        const fs::path tidied = tidy(*path);
        if (!tidied.has_parent_path() || tidied == tidied.root_path())
            return call.responder.reject(fmt::format("`{}` has no parent folder", *path));
        call.responder.resolve(tidied.parent_path().string());
    });
}

}  // namespace framework::ops
