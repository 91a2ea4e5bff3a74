#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"
#include "platform.hpp"

namespace framework::ops {

namespace {

std::expected<platform::DialogKind, Error> kind_of(const std::optional<std::string>& name) {
    if (!name || *name == "info") return platform::DialogKind::info;
    if (*name == "warning") return platform::DialogKind::warning;
    if (*name == "error") return platform::DialogKind::error;
    return std::unexpected(Error{fmt::format("unknown dialog kind `{}`", *name)});
}

std::expected<platform::DialogSpec, Error> spec_of(const Call& call, Buttons buttons) {
    ArgReader args(call.args);
    auto message = args.required<std::string>("message");
    auto title = args.optional<std::string>("title");
    auto kind_name = args.optional<std::string>("kind");
    auto ok_label = args.optional<std::string>("okLabel");
    auto cancel_label = args.optional<std::string>("cancelLabel");
    if (args.error()) return std::unexpected(*args.error());
    auto kind = kind_of(kind_name);
    if (!kind) return std::unexpected(kind.error());
    return platform::DialogSpec{title.value_or(call.app.config().product_name),
                           *message,
                           *kind,
                           buttons,
                           ok_label,
                           cancel_label,
                           call.window};
}

void add_message_dialog(OpTable& table, std::string op, Buttons buttons) {
    table.add("dialog", std::move(op), [buttons](Call call) {
        auto spec = spec_of(call, buttons);
        if (!spec) return call.responder.reject(spec.error().message);
        platform::present_dialog(*spec, [responder = std::move(call.responder), buttons](bool answer) {
            responder.resolve(buttons == Buttons::ok ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(answer));
        });
    });
}

}  // namespace

void register_dialog_ops(OpTable& table) {
    add_message_dialog(table, "message", Buttons::ok);
    add_message_dialog(table, "ask", Buttons::yes_no);
    add_message_dialog(table, "confirm", Buttons::ok_cancel);
    register_file_dialog_ops(table);
}

}  // namespace framework::ops
