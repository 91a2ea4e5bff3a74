#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"
#include "ops/shell_scope.hpp"

#include <framework/process.hpp>
#include <framework/tasks.hpp>

#include <algorithm>
#include <vector>

#include "platform.hpp"
#include "utf8.hpp"

namespace framework::ops {

namespace {

using json = nlohmann::ordered_json;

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
    platform::open_address(*address, [responder = std::move(call.responder)](auto opened) {
        if (opened) responder.resolve(nullptr);
        else responder.reject(fmt::format("could not open the address: {}", opened.error()));
    });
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

    std::vector<std::string> argv{command->program};
    argv.insert(argv.end(), command->args.begin(), command->args.end());
    // A program may run for long: it waits on a thread of its own, not on the loop or the pool.
    spawn_io([program = Program{command->program, std::move(argv), Lookup::search_path}, name = *name,
              responder = std::move(call.responder)] {
        auto ran = run_collecting(program);
        if (!ran) {
            return responder.reject(fmt::format("command `{}` could not start: {}", name, ran.error()));
        }
        const auto number = [](std::optional<int> value) { return value ? json(*value) : json(nullptr); };
        responder.resolve({
            {"code", number(ran->ended.code)},
            {"signal", number(ran->ended.signal)},
            {"stdout", valid_utf8(ran->out)},
            {"stderr", valid_utf8(ran->err)},
        });
    });
}

}  // namespace

void register_shell_ops(OpTable& table) {
    table.add("shell", "open", open);
    table.add("shell", "execute", execute);
}

}  // namespace framework::ops
