#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"
#include "platform.hpp"

#include <vector>

namespace framework::platform {

// Read by the JSON library where the filters are read.
static void from_json(const nlohmann::ordered_json& j, FileFilter& filter) {
    j.at("name").get_to(filter.name);
    j.at("extensions").get_to(filter.extensions);
}

}  // namespace framework::platform

namespace framework::ops {

namespace {

std::expected<platform::FileChoice, Error> choice_of(const Call& call, bool save) {
    ArgReader args(call.args);
    auto title = args.optional<std::string>("title");
    auto default_path = args.optional<std::string>("defaultPath");
    auto filters = args.optional<std::vector<platform::FileFilter>>("filters");
    auto multiple = args.optional<bool>("multiple");
    auto directory = args.optional<bool>("directory");
    if (args.error()) return std::unexpected(*args.error());
    return platform::FileChoice{title.value_or(call.app.config().product_name),
                                default_path,
                                filters.value_or(std::vector<platform::FileFilter>{}),
                                save,
                                multiple.value_or(false),
                                directory.value_or(false),
                                call.window};
}

// A dialog that goes away unanswered drops the responder, which rejects the call.
void run_chooser(Call call, bool save) {
    auto choice = choice_of(call, save);
    if (!choice) return call.responder.reject(choice.error().message);
    platform::choose_files(*choice, [responder = std::move(call.responder)](nlohmann::ordered_json chosen) {
        responder.resolve(std::move(chosen));
    });
}

}  // namespace

void register_file_dialog_ops(OpTable& table) {
    table.add("dialog", "open", [](Call call) { run_chooser(std::move(call), false); });
    table.add("dialog", "save", [](Call call) { run_chooser(std::move(call), true); });
}

}  // namespace framework::ops
