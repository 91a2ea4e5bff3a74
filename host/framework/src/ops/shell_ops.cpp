#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"
#include "ops/shell_scope.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <vector>

namespace framework::ops {

namespace {

std::string take_error(GError* error) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

void on_opened(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Responder> responder(static_cast<Responder*>(data));
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) responder->resolve(nullptr);
    else responder->reject(fmt::format("could not open the address: {}", take_error(error)));
}

void open(Call call) {
    ArgReader args(call.args);
    auto address = args.required<std::string>("path");
    if (args.refused(call.responder)) return;
    const auto& pattern = call.app.config().scopes.shell_open;
    if (!pattern) return call.responder.reject("opening addresses is not allowed");
    auto allowed = matches_from_start(*pattern, *address);
    if (!allowed) return call.responder.reject(allowed.error().message);
    if (!*allowed)
        return call.responder.reject(fmt::format("`{}` does not match the addresses this application may open", *address));
    g_app_info_launch_default_for_uri_async(address->c_str(), nullptr, nullptr, on_opened,
                                            new Responder(std::move(call.responder)));
}

nlohmann::ordered_json text_of(GBytes* bytes) {
    if (!bytes) return "";
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    gchar* valid = g_utf8_make_valid(data ? data : "", static_cast<gssize>(size));
    nlohmann::ordered_json text = valid;
    g_free(valid);
    return text;
}

void on_finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Responder> responder(static_cast<Responder*>(data));
    auto* process = G_SUBPROCESS(source);
    GBytes* out = nullptr;
    GBytes* err = nullptr;
    GError* error = nullptr;
    if (!g_subprocess_communicate_finish(process, result, &out, &err, &error)) {
        responder->reject(fmt::format("the command failed: {}", take_error(error)));
    } else {
        const bool exited = g_subprocess_get_if_exited(process);
        responder->resolve({
            {"code", exited ? nlohmann::ordered_json(g_subprocess_get_exit_status(process)) : nlohmann::ordered_json(nullptr)},
            {"signal", exited ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(g_subprocess_get_term_sig(process))},
            {"stdout", text_of(out)},
            {"stderr", text_of(err)},
        });
    }
    if (out) g_bytes_unref(out);
    if (err) g_bytes_unref(err);
    g_object_unref(process);
}

// Only a configured command runs, with exactly its configured arguments and without a shell.
void execute(Call call) {
    ArgReader reader(call.args);
    auto name = reader.required<std::string>("program");
    auto args = reader.optional<std::vector<std::string>>("args");
    if (reader.refused(call.responder)) return;
    const auto& commands = call.app.config().scopes.shell_commands;
    const auto command = std::ranges::find(commands, *name, &ShellCommand::name);
    if (command == commands.end())
        return call.responder.reject(fmt::format("`{}` is not a command this application may run", *name));
    if (args.value_or(std::vector<std::string>{}) != command->args)
        return call.responder.reject(fmt::format("command `{}` does not take these arguments", *name));

    std::vector<const char*> argv{command->program.c_str()};
    for (const auto& arg : command->args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(
        argv.data(), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                      G_SUBPROCESS_FLAGS_STDERR_PIPE),
        &error);
    if (!process)
        return call.responder.reject(fmt::format("command `{}` could not start: {}", *name, take_error(error)));
    // An empty input: the program reads end of file at once rather than waiting on the host's.
    GBytes* no_input = g_bytes_new(nullptr, 0);
    g_subprocess_communicate_async(process, no_input, nullptr, on_finished, new Responder(std::move(call.responder)));
    g_bytes_unref(no_input);
}

}  // namespace

void register_shell_ops(OpTable& table) {
    table.add("shell", "open", open);
    table.add("shell", "execute", execute);
}

}  // namespace framework::ops
